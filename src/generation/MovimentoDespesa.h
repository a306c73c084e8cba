#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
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
// The sources are read on connections and threads of their own (LeituraParalela): the
// window goes on handling input, and the reads go on beside the run's other
// statements. Where each attachment has a cache of its own (the program's embedded
// engine), two reads go side by side: the commitments, then the liquidations; the
// fichas, then, once the commitments are in, the payments. Where the attachments
// share the engine's cache (a server), one read takes them one after another: side by
// side they took as long or longer, every liquidation and payment looking up its
// commitment in the same pages. That read may start with the fichas and commitments
// alone, its liquidations and payments waiting to be let go on (antecipaCadastro()),
// so that a long statement they would slow down ends first. A run starts the reads
// (antecipa()); an answer waits for them, and reads that were not started begin when
// first asked for. A read that failed throws its error when an answer is asked for, so
// a run that stops before then never sees it; a run that stops drops its reads
// (descarta()).
class MovimentoDespesa
{
public:
    explicit MovimentoDespesa(Tdm &dm);
    ~MovimentoDespesa();  // drops the read still going on

    // Whether the sources can be read beside the expense check: the embedded engine
    // gives each attachment a cache of its own, or the engine's cache for the reported
    // exercise's database holds enough of it (MON$DATABASE: its page buffers against
    // its pages).
    static bool cacheComportaLeituraAoLado(Tdm &dm);
    // The year pasted into LIQUIDADA's dates: the configuration's "ano", read afresh.
    static QString anoDasLiquidacoes();
    // Starts reading every source, the liquidations of anoDasLiquidacoes(); lets a read
    // started by antecipaCadastro() go on to the liquidations and payments.
    void antecipa();
    // Where one read takes every source: starts it with the fichas and the commitments,
    // its liquidations and payments waiting for antecipa() or for the first answer asked
    // for. Elsewhere as antecipa().
    void antecipaCadastro();
    // Drops the read still going on (its statement is cancelled) and waits, handling
    // input, for its end; nothing of it is kept.
    void descarta();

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
        quint32 ordem = 0;  // in the statement's rows
        qint32 vinculo : 30 = -1;  // in Empenhos::vinculos; -1 when Null
        bool temOrigem : 1 = false;  // PKEMPA is not Null
        bool tipoForaDoRD : 1 = false;  // NOT C.TPEM = 'RD'
    };

    // The commitments, for the liquidations' and payments' look-ups.
    struct Empenhos
    {
        // Ordered by PKEMP. In blocks: a vector that grows copies itself, and a large
        // municipality's commitments would then take twice their memory for a moment.
        std::deque<Empenho> porPkemp;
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


    // Everything the reads bring, once they have ended well.
    struct Lidos
    {
        Fichas fichas;
        // Shared with the read of the payments, which looks them up meanwhile.
        std::shared_ptr<const Empenhos> empenhos;
        QString anoLiquidacoes;
        Grupos liquidacoes;
        Grupos pagamentos;
    };
    // What the read beside the commitments' brings.
    struct LidosAoLado
    {
        Fichas fichas;
        Grupos pagamentos;
    };
    class EmpenhosProntos;
    class Liberacao;

    static Empenhos leEmpenhos(QSqlDatabase &db);
    static Grupos leLiquidacoes(QSqlDatabase &db, const Empenhos &empenhos, const QString &ano);
    static Grupos lePagamentos(QSqlDatabase &db, const Empenhos &empenhos);
    QSqlDatabase conexao();
    // Starts the reads; where one read takes all and liberacao is given, its liquidations
    // and payments wait for it.
    void inicia(const std::shared_ptr<Liberacao> &liberacao);
    const Lidos &lidos();

    Tdm &m_dm;
    std::unique_ptr<LeituraParalela> m_leitura;
    std::unique_ptr<LeituraParalela> m_leituraAoLado;  // none where one read takes all
    std::shared_ptr<Liberacao> m_liberacao;  // of a read started by antecipaCadastro()
    // Written by the reads' threads, read once they have ended.
    std::optional<Lidos> m_lidos;
    std::optional<LidosAoLado> m_lidosAoLado;
    bool m_completo = false;  // the reads ended well and m_lidos holds all they brought
    std::exception_ptr m_erro;
    // Liquidations of another year than the read's, read when asked for.
    QHash<QString, Grupos> m_outrosAnos;
};
