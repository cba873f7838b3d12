// Data source: forwards one dataset's notifications to the controls bound to it.
#include "platform/dataset.h"

namespace avisora {

DataSource::DataSource(DataSet *dataSet, QObject *parent) : QObject(parent) { setDataSet(dataSet); }

void DataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &DataSet::activeChanged, this, &DataSource::activeChanged);
        connect(dataSet, &DataSet::scrolled, this, &DataSource::scrolled);
        connect(dataSet, &DataSet::recordChanged, this, &DataSource::recordChanged);
        connect(dataSet, &DataSet::stateChanged, this, &DataSource::stateChanged);
        connect(dataSet, &DataSet::updateRecordRequested, this, &DataSource::updateRecordRequested);
    }
    emit dataSetChanged();
}

} // namespace avisora

// The moc output lives in this unit, so that a core program can use datasets
// without linking every widget of the platform library.
#include "moc_dataset.cpp"
