#include "relations/ListaSiope.h"

#include "dataset/ClientDataSet.h"
#include "dataset/TextoSql.h"
#include "dataset/XmlPacket.h"
#include "base/Errors.h"

const QString ListaSiope::kReceita = QStringLiteral("SIOPE_RECEITA.XML");

namespace {
const QString kCodigo = QStringLiteral("CODIGO");
const QString kChave = QStringLiteral("CHAVE");
const QString kDescricao = QStringLiteral("DESCRICAO");

FieldDefs camposLista()
{
    return {FieldDef::fixedText(QStringLiteral("TIPO"), 30), FieldDef::fixedText(kCodigo, 30),
            FieldDef::fixedText(kDescricao, 255), FieldDef::fixedText(kChave, 30),
            FieldDef::fixedText(QStringLiteral("TAG"), 30)};
}
}

QString ListaSiope::arquivoDespesa(int ano)
{
    return ano < 2015 ? QStringLiteral("SIOPE_DESPESA_2014.XML") : QStringLiteral("SIOPE_DESPESA_2015.XML");
}

void ListaSiope::carrega(ClientDataSet &lista, const QString &caminho)
{
    ClientDataSet arquivo;
    XmlPacket::load(arquivo, caminho);

    const FieldDefs campos = camposLista();
    std::vector<int> origem;
    for (const FieldDef &campo : campos) {
        const int indice = arquivo.fieldIndex(campo.name);
        if (indice < 0)
            throw SiopeError(QStringLiteral("Arquivo inválido: %1\nCampo não encontrado: %2").arg(caminho, campo.name));
        origem.push_back(indice);
    }
    std::vector<std::vector<QVariant>> linhas;
    linhas.reserve(arquivo.recordCount());
    for (int registro = 0; registro < arquivo.recordCount(); ++registro) {
        std::vector<QVariant> valores;
        valores.reserve(campos.size());
        for (int i = 0; i < campos.size(); ++i) {
            const QVariant valor = arquivo.recordValue(registro, origem[i]);
            // Codes are compared whole: a file's fixed-width field may pad them, the
            // list holds them without the padding.
            valores.push_back(valor.isNull() ? QVariant()
                                             : campos.at(i).convert(semBrancosFinais(
                                                   arquivo.fieldDef(origem[i]).displayText(valor))));
        }
        linhas.push_back(std::move(valores));
    }
    lista.clearFilter();
    lista.replaceContents(campos, std::move(linhas));
    lista.setIndexFieldNames(kCodigo);
    lista.setInsertAllowed(false);
    lista.first();
}

bool ListaSiope::titulo(const QString &chave)
{
    return chave.isEmpty() || chave == QLatin1String("N");
}

bool ListaSiope::codigoValido(const ClientDataSet &lista, const QString &codigo)
{
    if (codigo.isEmpty() || lista.fieldIndex(kCodigo) < 0 || lista.fieldIndex(kChave) < 0)
        return false;
    return lista.find({kCodigo, kChave}, {codigo, QStringLiteral("#")}, true) >= 0;
}

void ListaSiope::pesquisa(ClientDataSet &lista, const QString &codigo, const QString &descricao)
{
    lista.first();
    if (!codigo.isEmpty())
        lista.setFilter(Filter::beginsWith(kCodigo, codigo));
    else if (!descricao.isEmpty())
        lista.setFilter(Filter::containsNoCase(kDescricao, descricao));
    else
        lista.clearFilter();
    lista.first();
}
