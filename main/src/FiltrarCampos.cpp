/*
 * Loads descriptions of fields from a Latin-1 text file, one field per line as semicolon-separated
 * name, displayed name, unit and complement, into a list of TInfo. It then installs FiltrarCampo
 * as the viewer's OnFiltrar callback. That callback rejects unknown fields, renames known ones and
 * rewrites their values with a decimal comma and unit. The destructor removes the callback so the
 * viewer no longer calls into a destroyed object.
 */
#include "torvelin/FiltrarCampos.h"

#include "halvium/VisualizadorInformacoes.h"
#include "merrowin/Texto.h"

TVisualizadorInformacoesFiltrarCampos::TVisualizadorInformacoesFiltrarCampos(
    TVisualizadorInformacoes* visualizador, const QString& arquivo)
    : m_visualizador(nullptr)
{
    // The list is filled before the callback is installed.
    LerArquivo(arquivo);
    m_visualizador = visualizador;
    if (m_visualizador)
        m_visualizador->OnFiltrar = [this](QObject* sender, QString& campo, QString& valor) {
            return FiltrarCampo(sender, campo, valor);
        };
}

TVisualizadorInformacoesFiltrarCampos::~TVisualizadorInformacoesFiltrarCampos()
{
    if (m_visualizador)
        m_visualizador->OnFiltrar = nullptr;
}

// Returns the text before the first ';' and removes it and the separator from linha. With no ';'
// it returns the whole remainder and leaves linha as is. So for "a;b", the name is "a" and the
// displayed name, unit and complement are all "b".
QString TVisualizadorInformacoesFiltrarCampos::ExtrairCampo(QString& linha)
{
    const qsizetype p = linha.indexOf(QLatin1Char(';'));
    if (p < 0)
        return linha;
    const QString campo = linha.left(p);
    linha.remove(0, p + 1);
    return campo;
}

void TVisualizadorInformacoesFiltrarCampos::LerArquivo(const QString& arquivo)
{
    LerTexto(LerArquivoLatin1(arquivo));
}

void TVisualizadorInformacoesFiltrarCampos::LerTexto(const QString& texto)
{
    QString t = texto;
    // Line endings are normalised so that CRLF, CR and LF files split the same way.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& bruta : t.split(QLatin1Char('\n'))) {
        QString linha = bruta.trimmed();
        if (linha.isEmpty())
            continue;
        const QString nome = ExtrairCampo(linha);
        const QString exibido = ExtrairCampo(linha);
        const QString unidade = ExtrairCampo(linha);
        const QString complemento = ExtrairCampo(linha);
        AdicionarInfo(nome, exibido, unidade, complemento);
    }
}

const TInfo* TVisualizadorInformacoesFiltrarCampos::ObterInfo(const QString& nomeCampo) const
{
    for (const auto& i : m_infos)
        if (i->NomeCampo.compare(nomeCampo, Qt::CaseInsensitive) == 0)
            return i.get();
    return nullptr;
}

void TVisualizadorInformacoesFiltrarCampos::AdicionarInfo(const QString& nomeCampo, const QString& nomeExibido,
                                                          const QString& unidade, const QString& complemento)
{
    // Names are compared case-insensitively, and the first entry for a name is kept.
    if (ObterInfo(nomeCampo))
        return;
    auto info = std::make_unique<TInfo>();
    info->NomeCampo = nomeCampo;
    info->NomeExibido = nomeExibido;
    info->Unidade = unidade;
    info->Complemento = complemento;
    m_infos.push_back(std::move(info));
}

bool TVisualizadorInformacoesFiltrarCampos::FiltrarCampo(QObject*, QString& campo, QString& valor) const
{
    // With no descriptions loaded, every field passes unchanged.
    if (m_infos.empty())
        return true;
    const TInfo* info = ObterInfo(campo);
    if (!info)
        return false;
    campo = info->NomeExibido;
    const qsizetype p = valor.indexOf(QLatin1Char('.'));
    // Only the first '.' becomes a comma, and only if it is not the last character. With unit
    // "mm", "12.5" becomes "12,5 mm".
    if (p >= 0 && p < valor.size() - 1)
        valor[p] = QLatin1Char(',');
    valor = valor + QLatin1Char(' ') + info->Unidade;
    return true;
}
