#pragma once

#include <QString>

class ClientDataSet;

// The SIOPE code lists that the table-definition module installs in the folder of
// location "TD": one row per code or heading, told apart by CHAVE.
class ListaSiope
{
public:
    static const QString kReceita;  // revenues and deductions, every exercise

    // The expense list of an exercise year.
    static QString arquivoDespesa(int ano);

    // Replaces the rows of lista with the file's, in the five fixed-width fields of a
    // code list, ordered by CODIGO. Throws SiopeError naming the file when it is not
    // a data packet or lacks one of the fields; lista is then left as it was.
    static void carrega(ClientDataSet &lista, const QString &caminho);

    // A heading (CHAVE empty or "N") cannot be chosen.
    static bool titulo(const QString &chave);

    // The list holds codigo on a row whose CHAVE begins with "#".
    static bool codigoValido(const ClientDataSet &lista, const QString &codigo);

    // The list's search: codes beginning with codigo; when codigo is empty,
    // descriptions containing descricao (letters a to z in any case); when both
    // are empty, the whole list. Goes to the first row.
    static void pesquisa(ClientDataSet &lista, const QString &codigo, const QString &descricao);
};
