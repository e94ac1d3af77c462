#include "SaidaCelulas.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace leitor_planilha {

namespace qp = quadros_planilha;

void Falhar(const QString& motivo) { throw TErroLeitura(motivo.toStdString()); }

void TSaidaCelulas::Conferir(std::int64_t linha, std::int64_t coluna)
{
    if (linha < 1 || coluna < 1 || linha > qp::MaximoLinhas || coluna > qp::MaximoColunas)
        Falhar(QStringLiteral("a célula na linha %1, coluna %2 fica fora dos limites de uma planilha (%3 linhas, %4 "
                              "colunas)")
                   .arg(linha)
                   .arg(coluna)
                   .arg(qp::MaximoLinhas)
                   .arg(qp::MaximoColunas));
    if (linha < m_linha || (linha == m_linha && coluna <= m_coluna))
        Falhar(QStringLiteral("as células da linha %1 estão fora de ordem no arquivo").arg(linha));
    if (++m_celulas > qp::MaximoCelulas)
        Falhar(qp::TextoCelulasDemais());
    m_linha = linha;
    m_coluna = coluna;
    m_ultimaLinhaUsada = std::uint32_t(linha);
    m_ultimaColunaUsada = std::max(m_ultimaColunaUsada, std::uint32_t(coluna));
}

void TSaidaCelulas::Numero(std::int64_t linha, std::int64_t coluna, double valor, bool data)
{
    if (!std::isfinite(valor))
        return;
    Conferir(linha, coluna);
    m_destino(std::uint32_t(linha), std::uint32_t(coluna), data ? qp::TTipoValor::Data : qp::TTipoValor::Numero, valor,
              {});
}

void TSaidaCelulas::Texto(std::int64_t linha, std::int64_t coluna, std::string_view t)
{
    if (t.empty())
        return;
    auto longoDemais = [&] {
        Falhar(QStringLiteral("o texto da célula na linha %1, coluna %2 é longo demais").arg(linha).arg(coluna));
    };
    if (t.size() > qp::MaximoTextoCelula)
        longoDemais();
    Conferir(linha, coluna);
    if (std::all_of(t.begin(), t.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0x80) == 0; })) {
        m_destino(std::uint32_t(linha), std::uint32_t(coluna), qp::TTipoValor::Texto, 0.0, t);
        return;
    }
    const QByteArray valido = QString::fromUtf8(t.data(), qsizetype(t.size())).toUtf8();
    if (valido.size() > qsizetype(qp::MaximoTextoCelula))
        longoDemais();
    m_destino(std::uint32_t(linha), std::uint32_t(coluna), qp::TTipoValor::Texto, 0.0,
              std::string_view(valido.constData(), std::size_t(valido.size())));
}

TXmlParte::TXmlParte(const TPacoteLido& pacote, std::string_view parte)
    : m_nome(QString::fromUtf8(parte.data(), qsizetype(parte.size()))), m_dispositivo(pacote.Abrir(parte))
{
    m_xml.setDevice(m_dispositivo.get());
    m_xml.setNamespaceProcessing(true);
}

TXmlParte::~TXmlParte() = default;

QXmlStreamReader::TokenType TXmlParte::Proximo()
{
    const QXmlStreamReader::TokenType t = m_xml.readNext();
    if (t == QXmlStreamReader::DTD)
        Falhar(QStringLiteral("a parte \"%1\" declara um tipo de documento (DTD), o que uma planilha não tem")
                   .arg(m_nome));
    if (t == QXmlStreamReader::EndDocument) {
        // The rest of the part is read, so its length and checksum are checked.
        char resto[1 << 14];
        while (m_dispositivo->read(resto, sizeof resto) > 0) {
        }
        const QString erroParte = TPacoteLido::Erro(*m_dispositivo);
        if (!erroParte.isEmpty())
            Falhar(erroParte);
    }
    if (t != QXmlStreamReader::Invalid)
        return t;
    const QString erroParte = TPacoteLido::Erro(*m_dispositivo);
    if (!erroParte.isEmpty())
        Falhar(erroParte);
    Falhar(QStringLiteral("o XML da parte \"%1\" é inválido na linha %2, coluna %3")
               .arg(m_nome, QString::number(m_xml.lineNumber()), QString::number(m_xml.columnNumber())));
}

}  // namespace leitor_planilha
