#pragma once

#include <QProcess>
#include <QString>

#include <unistd.h>

// A file system of two pages (8 KiB) mounted on a folder for as long as this lives,
// so that a test fills a disk for real. Mounting needs root; motivo() says why a
// test cannot have one here.
class DiscoPequeno
{
public:
    explicit DiscoPequeno(const QString &pasta) : m_pasta(pasta)
    {
        if (::geteuid() != 0) {
            m_motivo = QStringLiteral("mounting a small file system needs root");
            return;
        }
        m_montado = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                QStringLiteral("-o"), QStringLiteral("size=8k"),
                                                                QStringLiteral("tmpfs"), pasta})
                    == 0;
        if (!m_montado)
            m_motivo = QStringLiteral("no tmpfs can be mounted here");
    }
    ~DiscoPequeno()
    {
        if (m_montado)
            QProcess::execute(QStringLiteral("umount"), {m_pasta});
    }
    DiscoPequeno(const DiscoPequeno &) = delete;
    DiscoPequeno &operator=(const DiscoPequeno &) = delete;

    bool montado() const { return m_montado; }
    const QString &motivo() const { return m_motivo; }

private:
    QString m_pasta;
    bool m_montado = false;
    QString m_motivo;
};
