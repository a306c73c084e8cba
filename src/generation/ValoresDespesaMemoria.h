#pragma once

#include "generation/FonteValoresDespesa.h"
#include "generation/MovimentoDespesa.h"
#include "generation/ValoresDespesa.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

class Tdm;

// The expense sheets answered from memory. The year-N rows of each call and the
// values of each ficha are computed from MovimentoDespesa, read once per run, by the
// tests their statements make; the funding-link lists, the PARAMEDU setting and the
// execution mode are read once per run, at the first point where the statements per
// ficha would read them. The statements of the following exercise still run.
//
// Every number is the very double the statements give: sums of movement are added in
// whole cents and turned into a double only when complete, as the database's CAST
// does (cents / 100) or as the driver reads a NUMERIC sum (cents * 0.01). The year-N
// rows come in the statement's order, which also fixes the order in which the work
// rows add them up (see linhasDoExercicio()).
class ValoresDespesaMemoria : public FonteValoresDespesa
{
public:
    // movimento: the run's sources of the reported exercise, maybe already being read.
    ValoresDespesaMemoria(Tdm &dm, MovimentoDespesa &movimento);
    ~ValoresDespesaMemoria() override;

    void novaChamada() override {}
    QString LISTA_VINCULOS_ATU(const QString &statement) override;
    QString LISTA_VINCULOS_SEG(const QString &statement) override;
    bool linhasDoExercicio(const ConsultaExercicio &consulta, ClientDataSet &linhas) override;
    ValoresFicha valores(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO, const QString &CFPRO,
                         const CondicoesValores &condicoes) override;

private:
    using Ficha = MovimentoDespesa::Ficha;

    const QSet<QString> &elementos(const QString &lista);
    bool passaVinculo(const QString &dentro, const QString &fora, const std::optional<QString> &vinculo);
    bool passa(const CondicaoValor &condicao, const Ficha &a, const std::optional<QString> &vinculo,
               const std::optional<qint64> &empresa);
    double soma(const MovimentoDespesa::Grupos &grupos, qint64 ficha, const QString &CODIGO, const QString &CFPRO,
                const CondicaoValor &condicao, const std::optional<qint64> &empresa);

    ValoresDespesa m_consulta;  // lists, PARAMEDU and execution mode, kept for the whole run
    MovimentoDespesa &m_movimento;
    QHash<QString, QString> m_listasAtu;
    QHash<QString, QString> m_listasSeg;
    QHash<QString, QSet<QString>> m_elementos;
    std::optional<bool> m_semRD;  // by modality with the RD exclusion on
    QString m_ano;
};
