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
    void exporta();
    void importa();
    void validaArquivo(const QString &caminho) const;

    Relacionamento &m_rel;
};
