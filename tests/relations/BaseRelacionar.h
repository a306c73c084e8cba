#pragma once

// The demo municipality for the relation editor's tests: both exercises are built
// once and copied back before a test that changes them; the editor's window is
// replaced by a script that records the wait windows, the status bar and the code
// list requests and answers them.
#include "DatabaseBuilder.h"
#include "common/ScriptedDialogs.h"
#include "frame/Configuracao.h"
#include "base/Errors.h"
#include "frame/Udm.h"
#include "relations/Relacionamento.h"
#include "relations/RelacionamentoUi.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

class UiRoteirizada : public RelacionamentoUi
{
public:
    struct Pedido
    {
        QString arquivo, titulo, prefixo, status;
    };

    int aguardesMostrados = 0;
    int aguardesAbertos = 0;
    QStringList status;
    QList<Pedido> pedidos;
    QList<Escolha> escolhas;  // consumed by escolheNaLista; cancel when none left

    void mostraAguarde() override
    {
        ++aguardesMostrados;
        ++aguardesAbertos;
    }
    void liberaAguarde() override { --aguardesAbertos; }
    void mostraStatus(const QString &texto) override { status << texto; }
    Escolha escolheNaLista(const QString &arquivo, const QString &titulo, const QString &prefixo,
                           const QString &statusLista) override
    {
        pedidos.append({arquivo, titulo, prefixo, statusLista});
        return escolhas.isEmpty() ? Escolha{} : escolhas.takeFirst();
    }
};

class BaseRelacionar
{
public:
    // Returns an error text, empty on success. minima: the minimal form of the databases;
    // none: in character set NONE, as older installations have them.
    QString prepara(int ano = 2015, bool minima = false, bool none = false)
    {
        try {
            BuildOptions options;
            options.folder = m_pasta.path();
            options.year = ano;
            options.minimal = minima;
            options.charsetNone = none;
            m_built = buildExercise(options);
            usa();
            for (const QString &banco : {m_built.currentDb, m_built.followingDb}) {
                QFile::remove(banco + QStringLiteral(".modelo"));
                if (!QFile::copy(banco, banco + QStringLiteral(".modelo")))
                    return QStringLiteral("cópia de ") + banco;
            }
            return {};
        } catch (const SiopeError &e) {
            return e.message();
        }
    }

    // Both databases back as built; no connection may be open on them.
    bool restaura()
    {
        for (const QString &banco : {m_built.currentDb, m_built.followingDb}) {
            QFile::remove(banco);
            if (!QFile::copy(banco + QStringLiteral(".modelo"), banco))
                return false;
        }
        return true;
    }

    // Makes this folder the program's folder.
    void usa() const { definePastaPrograma(m_pasta.path() + QLatin1Char('/')); }

    const BuiltExercise &built() const { return m_built; }
    QString pasta() const { return m_pasta.path(); }

    ~BaseRelacionar() { definePastaPrograma(QString()); }

private:
    QTemporaryDir m_pasta;
    BuiltExercise m_built;
};

// The values of one column of a grid dataset by FICHA, as text.
inline QString codigoDaFicha(const ClientDataSet &dados, int ficha, const QString &campo = QStringLiteral("CONTA_SIOPE"))
{
    const int colunaFicha = dados.field(QStringLiteral("FICHA"));
    const int coluna = dados.field(campo);
    for (int linha = 0; linha < dados.rowCount(); ++linha) {
        if (dados.valueAt(linha, colunaFicha).toInt() == ficha)
            return dados.valueAt(linha, coluna).toString();
    }
    return QStringLiteral("<sem ficha>");
}

// Every code of a grid dataset emptied, as if the database held none.
inline void esvaziaCodigos(ClientDataSet &dados)
{
    for (int linha = 0; linha < dados.rowCount(); ++linha) {
        dados.setPosition(linha);
        Relacionamento::gravaCodigo(dados, QVariant());
    }
    dados.mergeChangeLog();
    dados.first();
}

// An editor without its window, over scripted dialogs.
struct Editor
{
    ScriptedDialogs dialogs;
    Tdm tdm;
    UiRoteirizada ui;
    Relacionamento rel{tdm, ui};

    // Shows the kind and selects the sub-page; true when no box was shown on the way.
    // The boxes, status lines and wait windows of the opening are then forgotten.
    bool abre(TipoRelacao tipo, Exercicio exercicio = Exercicio::Atual)
    {
        rel.setTipo(tipo);
        if (!rel.FormShow())
            return false;
        if (exercicio == Exercicio::Seguinte && !rel.RzPageControlChanging(1))
            return false;
        const bool calado = dialogs.shown.isEmpty();
        dialogs.shown.clear();
        ui.status.clear();
        ui.aguardesMostrados = 0;
        return calado;
    }
};
