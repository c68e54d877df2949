#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

// The desktop's file chooser as the Backend sees it. open() and save()
// return at once; the outcome arrives later, on the GUI thread, as exactly
// one of the four signals, or as none when a newer request replaced the
// pending one.
class FilePicker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~FilePicker() override = default;

    // Starts choosing media files to open.
    virtual void open() = 0;
    // Starts choosing where to save a picture; suggested is a local file URL
    // whose folder and name the chooser starts with.
    virtual void save(const QUrl &suggested) = 0;

signals:
    void openSelected(QList<QUrl> urls);
    void saveSelected(QUrl url);
    void cancelled();
    // message is a translated sentence for the user.
    void failed(QString message);
};
