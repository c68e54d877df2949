#pragma once

#include <QObject>
#include <QStringList>

// Records every signal an object's own class declares (those of QObject
// itself left out), by name, in the order they come, so that a test can
// check both which signals a call emits and their order:
//     SignalRecorder recorder(&backend);
//     backend.setLanguage("de");
//     QCOMPARE(recorder.names(), QStringList({"tracksChanged", "infoChanged"}));
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    explicit SignalRecorder(QObject *target);

    QStringList names() const { return m_names; }
    void clear() { m_names.clear(); }

private slots:
    void record();

private:
    QStringList m_names;
};
