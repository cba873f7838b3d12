// Closing a dataset whatever happened; the link of a control to its data source; the
// data source, which forwards one dataset's notifications to the controls bound to it.
#include "platform/core/dataset.h"

namespace avisora {

void discardAndClose(DataSet &dataSet) noexcept
{
    try {
        if (dataSet.isOpen() && dataSet.state() != DataSetState::Browse)
            dataSet.cancel();
    } catch (const std::exception &) {
        // The close below drops the pending row as well.
    }
    try {
        dataSet.close();
    } catch (const std::exception &) {
        // Nothing is pending any more; the dataset's destructor lets go of the rest.
    }
}

DataSource::DataSource(DataSet *dataSet, QObject *parent) : QObject(parent) { setDataSet(dataSet); }

void DataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        // Held back while the dataset's controls are disabled.
        connect(dataSet, &DataSet::activeChanged, this, [this](bool active) {
            if (!m_dataSet->controlsDisabled())
                emit activeChanged(active);
        });
        connect(dataSet, &DataSet::scrolled, this, [this] {
            if (!m_dataSet->controlsDisabled())
                emit scrolled();
        });
        connect(dataSet, &DataSet::recordChanged, this, [this] {
            if (!m_dataSet->controlsDisabled())
                emit recordChanged();
        });
        connect(dataSet, &DataSet::stateChanged, this, [this](DataSetState state) {
            if (!m_dataSet->controlsDisabled())
                emit stateChanged(state);
        });
        connect(dataSet, &DataSet::rowsFetched, this, [this] {
            if (!m_dataSet->controlsDisabled())
                emit rowsFetched();
        });
        connect(dataSet, &DataSet::updateRecordRequested, this, &DataSource::updateRecordRequested);
        // Back from a run nobody watched: every control shows the dataset anew.
        connect(dataSet, &DataSet::controlsEnabled, this, &DataSource::dataSetChanged);
    }
    emit dataSetChanged();
}

DataLink::DataLink(QObject *control, DataLinkHandlers handlers)
    : m_control(control), m_handlers(std::move(handlers))
{
}

DataLink::~DataLink() { disconnectAll(); }

void DataLink::disconnectAll()
{
    for (const QMetaObject::Connection &c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
}

bool DataLink::setSource(DataSource *source)
{
    if (m_source == source)
        return false;
    disconnectAll();
    m_source = source;
    if (!source)
        return true;
    const auto link = [&](auto signal, const auto &handler) {
        if (handler)
            m_connections.push_back(QObject::connect(source, signal, m_control, handler));
    };
    link(&DataSource::dataSetChanged, m_handlers.dataSetChanged);
    link(&DataSource::activeChanged, m_handlers.activeChanged);
    link(&DataSource::scrolled, m_handlers.scrolled);
    link(&DataSource::recordChanged, m_handlers.recordChanged);
    link(&DataSource::stateChanged, m_handlers.stateChanged);
    link(&DataSource::rowsFetched, m_handlers.rowsFetched);
    link(&DataSource::updateRecordRequested, m_handlers.updateRecordRequested);
    return true;
}

} // namespace avisora

// The moc output lives in this unit, so that a core program can use datasets
// without linking every widget of the platform library.
#include "moc_dataset.cpp"
