// The dataset interface that data-aware controls bind to, and the data source hub.
//
// A dataset is a cursor over rows (a table moving by key, or the result of a query)
// with one current row. Controls never talk to a dataset directly: they hold a
// DataSource, which forwards the dataset's notifications. The engine in store/
// implements DataSet; this header lets platform/ controls exist without it.
#pragma once

#include "platform/core/datetime.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace avisora {

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class FieldType { Date, Time, Integer, Float, Boolean, String, Memo };

class DataSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opening an open dataset does nothing; a freshly opened one stands on its first row.
    virtual void open() = 0;
    // Closing drops an unposted insert or edit.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Both set on an empty (or closed) dataset. bof after first() or a prior() that
    // could not move; eof after last() or a next() that could not move.
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    bool isEmpty() const { return !isOpen() || !hasCurrentRow(); }
    // Whether a move that way (forward: next, last) would reach another row, for the
    // controls that show where moving can act. bof and eof only learn it by trying;
    // by default this is what they say.
    virtual bool hasRowBeyond(bool forward) const { return isOpen() && (forward ? !eof() : !bof()); }
    virtual bool hasCurrentRow() const = 0;

    virtual void first() = 0;
    virtual void prior() = 0;
    virtual void next() = 0;
    virtual void last() = 0;

    virtual DataSetState state() const = 0;
    // edit() puts the current row into editing (nothing when already editing);
    // insert() begins a new blank row; post() stores it in one transaction (an insert
    // gets its auto-increment field filled and stays current); cancel() drops the
    // pending change; remove() deletes the current row, making the following row
    // current, or the preceding one after the last. Moving to another row while in
    // edit or insert posts first. A refused post raises EngineError and leaves the
    // dataset in edit or insert: the caller cancels it.
    virtual void edit() = 0;
    virtual void insert() = 0;
    virtual void post() = 0;
    virtual void cancel() = 0;
    virtual void remove() = 0;

    // Field names in the table's column order, as the schema spells them; lookups by
    // name ignore case. An unknown name raises EngineError.
    virtual QStringList fieldNames() const = 0;
    virtual bool hasField(const QString &name) const = 0;
    virtual FieldType fieldType(const QString &name) const = 0;

    // The current row's value in the program's types: Date and Time as TDateTime
    // (double), Integer as qlonglong, Boolean as bool, String and Memo as QString;
    // a null value is an invalid QVariant. Closed or empty: invalid QVariant.
    virtual QVariant value(const QString &name) const = 0;
    // Only in edit or insert (else EngineError). Converts to the field's type; a value
    // that does not convert raises EngineError naming the field.
    virtual void setValue(const QString &name, const QVariant &value) = 0;

    // Random access for grids; -1 when the dataset cannot tell (a table cursor).
    virtual int recordCount() const { return -1; }
    virtual int recNo() const { return -1; }          // 0-based current row, -1 none
    virtual void moveTo(int /*row*/) {}
    virtual QVariant valueAt(int /*row*/, const QString & /*name*/) const { return {}; }
    // A dataset that reads its rows as they are asked for counts only those read so
    // far; fetchMore reads up to `rows` more and raises rowsFetched when it read any.
    virtual bool canFetchMore() const { return false; }
    virtual void fetchMore(int /*rows*/) {}

    // Typed access; blanks read as 0, false or the empty text.
    TDateTime asDateTime(const QString &name) const { return value(name).toDouble(); }
    qlonglong asInteger(const QString &name) const { return value(name).toLongLong(); }
    bool asBoolean(const QString &name) const { return value(name).toBool(); }
    QString asString(const QString &name) const { return value(name).toString(); }
    void setAsDateTime(const QString &name, TDateTime v) { setValue(name, QVariant(v)); }
    void setAsInteger(const QString &name, qlonglong v) { setValue(name, QVariant(v)); }
    void setAsBoolean(const QString &name, bool v) { setValue(name, QVariant(v)); }
    void setAsString(const QString &name, const QString &v) { setValue(name, QVariant(v)); }

    // While disabled (the calls nest), the data sources keep the row's moves and
    // changes from their controls; the last enableControls() has every control show
    // the dataset afresh. For long runs of inserts that nobody watches row by row.
    // A post still asks the controls for their pending text.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls()
    {
        if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
            emit controlsEnabled();
    }
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

signals:
    void activeChanged(bool active);   // opened or closed
    void scrolled();                   // another row became current (also at open)
    void recordChanged();              // a value of the current row changed
    void stateChanged(avisora::DataSetState state);
    void rowsFetched();                // more rows read; recordCount() grew
    // Raised by post() before it writes: modified controls put their text into the row.
    void updateRecordRequested();
    void controlsEnabled();

private:
    int m_controlsDisabled = 0;
};

// Controls disabled for one scope (a dataset deleted meanwhile is left alone).
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet &dataSet) : m_dataSet(&dataSet) { dataSet.disableControls(); }
    ~ControlsDisabled()
    {
        if (m_dataSet)
            m_dataSet->enableControls();
    }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    QPointer<DataSet> m_dataSet;
};

// Drops what a piece of work left pending on a dataset (a row inserted or edited and
// not posted) and closes it, raising nothing. It ends work that failed, whose error is
// already on its way to the user, or work that is done (a post has committed when it
// returns), so a failure here has nothing left to lose.
void discardAndClose(DataSet &dataSet) noexcept;

// Open, work, close whatever happened: the one way the program holds a dataset open
// for a scope. The dataset is discarded and closed when the scope ends (see
// discardAndClose); one deleted meanwhile is left alone.
class ClosedOnExit {
public:
    explicit ClosedOnExit(DataSet &dataSet) : m_dataSet(&dataSet) {}
    ~ClosedOnExit()
    {
        if (m_dataSet)
            discardAndClose(*m_dataSet);
    }
    ClosedOnExit(const ClosedOnExit &) = delete;
    ClosedOnExit &operator=(const ClosedOnExit &) = delete;

private:
    QPointer<DataSet> m_dataSet;
};

// The hub between one dataset and the controls bound to it.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(DataSet *dataSet = nullptr, QObject *parent = nullptr);
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);

signals:
    void dataSetChanged();
    void activeChanged(bool active);
    void scrolled();
    void recordChanged();
    void stateChanged(avisora::DataSetState state);
    void rowsFetched();
    void updateRecordRequested();

private:
    QPointer<DataSet> m_dataSet;
};

// What a control does at each notification of its data source. A handler left empty
// is not connected.
struct DataLinkHandlers {
    std::function<void()> dataSetChanged = {};
    std::function<void(bool)> activeChanged = {};
    std::function<void()> scrolled = {};
    std::function<void()> recordChanged = {};
    std::function<void(DataSetState)> stateChanged = {};
    std::function<void()> rowsFetched = {};
    std::function<void()> updateRecordRequested = {};
};

// The one way a control binds to a data source: the link connects the control's
// handlers to the source it is given and lets go of the former one. A control may hold
// several links (a drop-down's data and list), each with its own connections.
class DataLink {
public:
    DataLink(QObject *control, DataLinkHandlers handlers);
    ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    // Moves the link to source (none when null); false, doing nothing, when it is the
    // link's source already.
    bool setSource(DataSource *source);
    DataSource *source() const { return m_source; }

private:
    void disconnectAll();

    QObject *m_control;
    DataLinkHandlers m_handlers;
    QPointer<DataSource> m_source;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace avisora
