#pragma once

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlProvider.h"
#include "relations/RelacionamentoUi.h"

#include <QString>

#include <functional>

class ExerciseConnection;
class Tdm;

// The kind of account an editor window relates; it follows the window's outer page.
enum class TipoRelacao { Receita, Despesa, Deducao };

// The sub-pages of a kind: the reported exercise and the following one.
enum class Exercicio { Atual = 0, Seguinte = 1 };

// The expense code list's file name, set whenever an editor window is shown.
extern QString XML_DESPESA;
// Rows refused by the last save.
extern int ERROS_GRAVACAO;

// The relation editor without its widgets: the six grid datasets, loading, the change
// of sub-page with its unsaved-changes question, clearing a code, saving and the
// colours of the grids. The manual and automatic relations and the relation files
// change the grid datasets through it; nothing reaches the database but by its save.
//
// Only this class talks to the editor's window, through the interface it is given;
// the handlers that work on it ask it, never the window.
class Relacionamento
{
public:
    // FormCreate: disconnects Conexao, so that the next use reads the configuration afresh.
    Relacionamento(Tdm &dm, RelacionamentoUi &ui);

    void setTipo(TipoRelacao tipo) { m_tipo = tipo; }
    TipoRelacao tipo() const { return m_tipo; }
    Exercicio exercicio() const { return m_exercicio; }

    // Handlers. Failures reach the default error box; false when the command did not complete.
    bool FormShow();
    // The kind's sub-page is about to change to NewIndex; true when it may.
    bool RzPageControlChanging(int NewIndex);
    bool btnOKClick();
    bool btncancelarClick();  // the question before the window closes; true when it may
    void LimparaCampo1Click();

    // Asks to save when the selected sub-page has changes not yet saved. False when the
    // user chose to save and the save did not store them: they are still pending here,
    // and the sub-page change or the closing that asked must not drop them.
    bool verificaPendentes();

    ClientDataSet cdsRECEITA;
    ClientDataSet cdsRECEITA_S;
    ClientDataSet cdsDESPESA;
    ClientDataSet cdsDESPESA_S;
    ClientDataSet cdsDEDUZ;
    ClientDataSet cdsDEDUZ_S;
    ClientDataSet cdsXML;     // the kind's code list
    ClientDataSet cdsTEMP;    // proposals of the automatic relation, reported exercise
    ClientDataSet cdsTEMP_S;  // and following exercise
    ClientDataSet cdsDADOS;   // rows of the last relation file
    bool PENDENTES = false;

    ClientDataSet &grade(TipoRelacao tipo, Exercicio exercicio);
    ClientDataSet &gradeAtiva() { return grade(m_tipo, m_exercicio); }
    ClientDataSet &consulta(Exercicio exercicio) { return exercicio == Exercicio::Atual ? cdsTEMP : cdsTEMP_S; }
    ExerciseConnection &conexao(Exercicio exercicio);

    // What the last show found: the year Y as text, the sub-page captions and whether
    // the following exercise's database opens.
    const QString &ano() const { return m_ano; }
    QString legendaAtual() const;
    QString legendaSeguinte() const;
    bool seguinteDisponivel() const { return m_seguinteDisponivel; }

    static QString campoConta(TipoRelacao tipo);  // CODRE, CATEC, CODRE_REF
    static QString campoNome(TipoRelacao tipo);   // NOMRE, NOME, NOMRE
    static QString arquivoLista(TipoRelacao tipo);  // the code list file of a kind

    // Loads the code list at caminho into cdsXML when the file exists; otherwise shows
    // the missing-file message and keeps what cdsXML holds. Returns whether it loaded.
    bool carregaListaXml(const QString &caminho);

    // Colours of one cell of a grid of kind tipo (position is the row of the view).
    DataSetModel::CellStyle estiloCelula(TipoRelacao tipo, const ClientDataSet &dados, int position,
                                         int column) const;

    // Runs acao with each row of the grid whose field begins with prefixo made current.
    static void paraCadaContaIniciadaPor(ClientDataSet &dados, const QString &campo, const QString &prefixo,
                                         const std::function<void()> &acao);
    // Puts codigo (Null to clear) into CONTA_SIOPE of the current row, in memory.
    // Throws SiopeError for a code wider than the column.
    static void gravaCodigo(ClientDataSet &dados, const QVariant &codigo);
    static constexpr int kTamanhoCodigo = 25;

    Tdm &dm() { return m_dm; }

    // The code a user picks in the code list window of one F2 (see RelacionamentoUi).
    RelacionamentoUi::Escolha escolheCodigo(const QString &arquivo, const QString &titulo, const QString &prefixo,
                                            const QString &status);

    // The editor's wait window for as long as it lives.
    class Aguarde
    {
    public:
        explicit Aguarde(Relacionamento &editor);
        ~Aguarde();
        Aguarde(const Aguarde &) = delete;
        Aguarde &operator=(const Aguarde &) = delete;

    private:
        RelacionamentoUi &m_ui;
    };

    // Display updates of a dataset switched off for as long as it lives.
    class ControlesDesligados
    {
    public:
        explicit ControlesDesligados(ClientDataSet &dados) : m_dados(dados) { m_dados.disableControls(); }
        ~ControlesDesligados() { m_dados.enableControls(); }
        ControlesDesligados(const ControlesDesligados &) = delete;
        ControlesDesligados &operator=(const ControlesDesligados &) = delete;

    private:
        ClientDataSet &m_dados;
    };

private:
    int reabreCliente();
    void abreGrade(TipoRelacao tipo, Exercicio exercicio, int ano);
    SqlProvider provedor(TipoRelacao tipo, Exercicio exercicio);
    void salva();
    QString caminhoLista(TipoRelacao tipo) const;

    Tdm &m_dm;
    RelacionamentoUi &m_ui;
    TipoRelacao m_tipo = TipoRelacao::Receita;
    Exercicio m_exercicio = Exercicio::Atual;
    QString m_ano;
    QString m_pastaListas;
    bool m_seguinteDisponivel = false;
};
