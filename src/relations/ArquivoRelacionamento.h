#pragma once

#include "relations/Relacionamento.h"

// Relation files: the export writes the SIOPE code and the account of every ficha of
// the active sub-page that has a code; the import gives the file's codes to the
// fichas of the active sub-page (revenues: the first ficha of the same account, code
// replaced; expenses: every ficha whose category begins with the account, only where
// the code is empty). Revenue and expense pages only; changes stay in memory.
class ArquivoRelacionamento
{
public:
    explicit ArquivoRelacionamento(Relacionamento &relacionamento) : m_rel(relacionamento) {}

    bool BntExportarClick();
    bool BntImportarClick();

    // The fields of a relation file.
    static FieldDefs campos();

private:
    // A code of the file for a row of the grid.
    struct Mudanca
    {
        int posicao;       // in the grid
        QString codigo;
        int linhaArquivo;  // the file's row it comes from
    };

    void exporta();
    void importa();
    void validaCampos(const QString &caminho) const;
    // What the file would change, by the import's rules, without changing anything.
    QList<Mudanca> planeja() const;
    // Refuses a file with a code the database cannot hold: characters outside
    // Windows-1252 on any row, more characters than the column where it would be written.
    void validaCodigos(const QString &caminho, const QList<Mudanca> &mudancas) const;

    Relacionamento &m_rel;
};
