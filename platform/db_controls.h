// Data-aware controls: memo, grid, lookup drop-down and navigator over a DataSource.
//
// A control holds a link to one data source and follows it: open and close (a
// closed dataset counts as empty and shows nothing), another current row, changed
// values, state changes. Typing into a bound memo puts the dataset into edit and
// marks the link modified; before a post the dataset asks modified links to write
// their value into the row, so typed text reaches the field at post.
#pragma once

#include "platform/core/dataset.h"
#include "platform/memo.h"

#include <QComboBox>
#include <QTableView>
#include <QWidget>

#include <functional>

class QToolButton;

namespace avisora {

class DBMemo : public Memo {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_link.source(); }
    void setDataField(const QString &field);
    QString dataField() const { return m_field; }
    // A read-only link never edits; an editable one is read-only as long as there is
    // no row to edit (closed or empty dataset, unknown field).
    void setReadOnlyLink(bool on) { m_readOnlyLink = on; updateReadOnly(); }
    bool isModified() const { return m_modified; }

    // Puts the lines into the memo as if typed: the dataset goes into edit (when
    // browsing) and the text is written into the field at post.
    void setLinesForPost(const QStringList &lines);

signals:
    // Raised when the text changes: typed by the user, or replaced by the link for a
    // new current row (only when the new text differs from the shown one).
    void changed();
    // Raised whenever another row becomes current, whatever its text.
    void rowChanged();

protected:
    // Typing and pasting put a browsing dataset into edit first.
    void aboutToEdit() override;
    // Leaving the memo puts a modified text into the row (not posted).
    void aboutToExit() override;

private:
    void reload();
    void writeToField();
    void userEdited();
    void rowMoved();
    void stateMoved(avisora::DataSetState state);
    void updateReadOnly();
    DataSet *boundSet() const;
    bool fieldReady() const;

    DataLink m_link;
    QString m_field;
    bool m_loading = false;
    bool m_modified = false;
    bool m_readOnlyLink = false;
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    // Columns bound by field name, titled with the names; dates in the short date
    // format, times in the long time format. Read-only; follows the current row.
    void setColumns(const QStringList &fields);

private:
    class Model;
    void refill(); // not reset(): that is QAbstractItemView's own slot
    void follow();
    void currentRowMoved(int row);
    Model *m_model;
    DataLink m_link;
    bool m_following = false;
};

class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    // The bound field of the main data source (Repeticao) ...
    void setDataSource(DataSource *source);
    void setDataField(const QString &field);
    // ... and the list: rows of listSource, keyField stored, listField shown.
    void setListSource(DataSource *listSource);
    void setKeyField(const QString &field);
    void setListField(const QString &field);
    // An item after the list's rows, with its own key (a list row with the same key is
    // left out for it): the repetition drop-down's "Personalizada…".
    void addExtraItem(const QString &text, const QVariant &key);
    // Asked before a chosen key is written; false leaves the field and the item shown
    // as they were. The chosen item is current meanwhile.
    std::function<bool(const QVariant &key)> confirmChoice;

signals:
    // The user chose an item: its key is in the bound field and the row in editing.
    void clicked();

private:
    void reloadList();
    void showCurrent();
    void choose(int index);

    DataLink m_link;
    DataLink m_listLink;
    QString m_dataField, m_keyField, m_listField;
    QList<std::pair<QString, QVariant>> m_extraItems;
    bool m_loading = false;
};

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    // first, prior, next, last with the given hints (tool tips).
    void setHints(const QStringList &hints);
    QToolButton *button(int index) const; // 0 first .. 3 last
    // The button the keyboard is on (0 first .. 3 last): the Left and Right (or Up and
    // Down, Home and End) keys move it, Space presses it; it shows a dotted frame while
    // the navigator has the focus.
    int currentButton() const { return m_current; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateButtons();
    void showFocusMark();
    DataLink m_link;
    QToolButton *m_buttons[4];
    int m_current = 0;
};

} // namespace avisora
