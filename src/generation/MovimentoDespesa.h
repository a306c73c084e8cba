#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>
#include <vector>

class LeituraParalela;
class QSqlDatabase;
class Tdm;

// What the year-N statements and the value statements of the expense sheets read in
// the reported exercise, read once per run: the fichas with their categories,
// appropriations and dated appropriation changes; every commitment; the dated
// liquidations of the year and the dated payments summed per ficha and commitment.
// Amounts of the movement are kept in whole cents.
//
// Each source is read on a connection and a thread of its own (LeituraParalela): the
// window goes on handling input, and the sources are read beside the revenue part. A
// run starts them once its checks have passed (antecipa()); an answer waits for its
// source, and a source that was not started is read when first asked for. The
// liquidations and payments are read beside the commitments and summed as they come
// once these are in; only the rows that come before are held meanwhile. A source that
// failed throws its error when it is asked for, so a run that stops before then never
// sees it.
class MovimentoDespesa
{
public:
    explicit MovimentoDespesa(Tdm &dm);
    ~MovimentoDespesa();  // waits for the reads still going on

    // The year pasted into LIQUIDADA's dates: the configuration's "ano", read afresh.
    static QString anoDasLiquidacoes();
    // Starts reading every source, the liquidations of anoDasLiquidacoes().
    void antecipa();
    // Waits, handling input, for the reads still going on, whatever their outcome.
    void esperaLeituras();

    // A row of DESDIS with its category. Columns the statements compare with "=" or
    // IN come without trailing blanks ("Igual"); the others come as stored.
    struct Ficha
    {
        std::optional<qint64> empresa;
        std::optional<QString> funcao;
        std::optional<QString> subfuncao;
        std::optional<QString> conta;
        std::optional<QString> cfpro;
        bool temCategoria = false;  // A.CATEC is a row of TABCATEC
        std::optional<QString> nome;  // its NOME
        std::optional<QString> funcaoIgual;
        std::optional<QString> subfuncaoIgual;
        std::optional<QString> contaIgual;
        std::optional<QString> tipo;
        std::optional<QString> extra;
        std::optional<QString> vinculo;  // VINGRUPO||VINCODIGO; none when either is Null
        std::optional<QString> creche;
        std::optional<QString> preEscola;
    };

    struct Fichas
    {
        QHash<qint64, Ficha> fichas;
        // CAST(COALESCE(SUM(...),0) AS DOUBLE PRECISION) per ficha, as the updated
        // appropriation reads them for one ficha.
        QHash<qint64, double> dotacoes;
        QHash<qint64, double> atualizacoes;
    };

    // The dated commitments of one ficha with one link, summed.
    struct Empenhado
    {
        std::optional<QString> vinculo;  // without trailing blanks
        qint64 centavos = 0;
    };
    using Empenhados = QHash<qint64, std::vector<Empenhado>>;

    // Liquidations or payments of one ficha (B.FICHA) whose commitments have one
    // ficha and one link: all of them, and those the RD condition keeps.
    struct Grupo
    {
        qint64 fichaEmpenho = 0;
        std::optional<QString> vinculo;  // the commitment's, without trailing blanks
        qint64 centavos = 0;
        qint64 centavosSemRD = 0;
    };
    using Grupos = QHash<qint64, std::vector<Grupo>>;

    const Fichas &fichas();
    const Empenhados &empenhados();
    // The liquidations of LIQUIDADA('01.01.<ano>','31.12.<ano>'); ano as pasted there.
    const Grupos &liquidacoes(const QString &ano);
    const Grupos &pagamentos();

private:
    // A commitment as the liquidations' and payments' join reads it (C), kept small:
    // a large municipality has hundreds of thousands.
    struct Empenho
    {
        qint64 pkemp = 0;
        qint64 ficha = 0;
        qint64 pkempa = 0;
        qint32 vinculo = -1;  // in Empenhos::vinculos; -1 when Null
        bool temOrigem = false;  // PKEMPA is not Null
        bool tipoForaDoRD = false;  // NOT C.TPEM = 'RD'
    };

    // The commitments read by one thread, for the others once complete.
    struct Empenhos
    {
        std::vector<Empenho> porPkemp;  // ordered by PKEMP
        QStringList vinculos;           // each link text once, without trailing blanks
        QSet<qint64> rd;  // PKEMP of the commitments of type RD
        Empenhados datados;

        // The commitment of a PKEMP, or none.
        const Empenho *procura(qint64 pkemp) const;
        std::optional<QString> vinculo(const Empenho &c) const
        {
            return c.vinculo < 0 ? std::nullopt : std::optional<QString>(vinculos.at(c.vinculo));
        }
    };


    QSqlDatabase conexao();
    void iniciaFichas();
    void iniciaEmpenhos();
    void iniciaLiquidacoes(const QString &ano);
    void iniciaPagamentos();
    const Empenhos &leEmpenhos();

    Tdm &m_dm;
    std::optional<Fichas> m_fichas;
    std::optional<Empenhos> m_empenhos;
    // Ready when the commitments' read has ended, well or not.
    std::shared_future<void> m_empenhosLidos;
    std::optional<Grupos> m_liquidacoes;
    QString m_anoLiquidacoes;
    std::optional<Grupos> m_pagamentos;
    std::unique_ptr<LeituraParalela> m_leituraFichas;
    std::unique_ptr<LeituraParalela> m_leituraEmpenhos;
    std::unique_ptr<LeituraParalela> m_leituraLiquidacoes;
    std::unique_ptr<LeituraParalela> m_leituraPagamentos;
};
