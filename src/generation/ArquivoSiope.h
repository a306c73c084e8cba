#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// d.dd.dd.dd.dd.dd for a code of exactly 11 characters; any other code unchanged.
QString FORMATA_CODIGO_SIOPE(const QString &codigo);

// A value of the output file: no sign, "#0.00" with the locale's decimal separator.
QString formataValorSiope(double value);

// Text without leading and trailing blanks and control characters.
QString semBrancosNasPontas(const QString &text);

// The SIOPE output file of a run: semicolon-separated Windows-1252 lines ending
// in CR LF. Every line is written by reopening the file for appending, so the
// lines before it are complete on disk when another program holds the file.
class ArquivoSiope
{
public:
    explicit ArquivoSiope(QString path) : m_path(std::move(path)) {}
    ~ArquivoSiope() { fecha(); }

    // Recreates the file empty and keeps it open. An old file that cannot be
    // deleted is emptied in place; when it cannot be emptied either, throws
    // SiopeError, so that no run appends its lines to stale content.
    void cria();

    // Appends one line; false when the file cannot be reopened or written.
    bool escreveLinha(const QStringList &fields);

    void fecha();
    bool aberto() const { return m_file.isOpen(); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    QFile m_file;
};
