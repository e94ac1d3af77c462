#include "merrowin/Planilha.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <freexl.h>
#include <ixion/address.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/model_context.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>

namespace {

namespace ss = orcus::spreadsheet;

constexpr qint64 MaximoCelulas = 20'000'000;

EInOutError Erro(const QString& arquivo, const QString& motivo)
{
    return EInOutError(QStringLiteral("Não foi possível ler a planilha \"%1\": %2").arg(arquivo, motivo));
}

void VerificarTamanho(const QString& arquivo, qint64 linhas, qint64 colunas)
{
    if (linhas * colunas > MaximoCelulas)
        throw Erro(arquivo, QStringLiteral("a área usada da planilha é grande demais (%1 linhas, %2 colunas)")
                                .arg(linhas).arg(colunas));
}

TCelulaPlanilha Numero(double v)
{
    TCelulaPlanilha c;
    c.Tipo = TTipoCelulaPlanilha::Numero;
    c.Valor = v;
    c.Texto = FloatToStr(v);
    return c;
}

TCelulaPlanilha Texto(const QString& t)
{
    TCelulaPlanilha c;
    if (t.isEmpty())
        return c;
    c.Tipo = TTipoCelulaPlanilha::Texto;
    c.Texto = t;
    return c;
}

TCelulaPlanilha Data(double serial)
{
    TCelulaPlanilha c;
    c.Tipo = TTipoCelulaPlanilha::Data;
    c.Valor = serial;
    c.Texto = TPlanilha::TextoData(serial);
    return c;
}

// True when a number format code shows a date or a time: a d, m, y, h or s
// outside quoted text, bracketed parts ([Red], [$-416]) and escaped
// characters. Built-in formats have no code and are known by number.
bool FormatoDeData(size_t identificador, std::string_view codigo)
{
    if (codigo.empty())
        return (identificador >= 14 && identificador <= 22) || (identificador >= 45 && identificador <= 47) ||
               (identificador >= 27 && identificador <= 36) || (identificador >= 50 && identificador <= 58);
    bool aspas = false;
    for (size_t i = 0; i < codigo.size(); ++i) {
        const char ch = codigo[i];
        if (aspas) {
            aspas = ch != '"';
            continue;
        }
        if (ch == '[') {
            // Colours and locales are skipped; elapsed times ([h], [mm], [ss]) are times.
            const size_t fim = codigo.find(']', i);
            if (fim == std::string_view::npos)
                return false;
            const std::string_view dentro = codigo.substr(i + 1, fim - i - 1);
            if (!dentro.empty() && dentro.find_first_not_of("hHmMsS") == std::string_view::npos &&
                dentro.find_first_not_of(dentro[0]) == std::string_view::npos)
                return true;
            i = fim;
            continue;
        }
        switch (ch) {
        case '"': aspas = true; break;
        case '\\':
        case '_':
        case '*': ++i; break;
        case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
        case 'h': case 'H': case 's': case 'S':
            return true;
        default: break;
        }
    }
    return false;
}

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or "hh:mm:ss" of freexl to a serial.
bool SerialDeTextoIso(const QString& t, double& serial)
{
    const QString s = t.trimmed();
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return false;
        serial = DateToSerial(d);
        return true;
    }
    if (s.size() == 8) {
        const QTime h = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        if (!h.isValid())
            return false;
        serial = h.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    const QDateTime dh = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dh.isValid())
        return false;
    serial = DateToSerial(dh.date()) + dh.time().msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// The limits a workbook's zip package must keep before it is handed to the
// parser, which reserves an entry's declared size before it inflates it: a
// small file that declares gigabytes is refused without reading it.
constexpr quint64 MaximoEntradaZip = quint64(256) * 1024 * 1024;  // one entry, inflated
constexpr quint64 MaximoTotalZip = quint64(512) * 1024 * 1024;    // all entries, inflated
constexpr quint64 MaximoRazaoZip = 250;  // inflated / compressed, for entries above 1 MiB
constexpr quint64 MinimoRazaoZip = quint64(1) * 1024 * 1024;
constexpr qint64 MaximoDiretorioZip = qint64(64) * 1024 * 1024;
constexpr quint64 MaximoEntradasZip = 100000;

quint16 Le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
quint32 Le32(const uchar* p) { return quint32(Le16(p)) | (quint32(Le16(p + 2)) << 16); }
quint64 Le64(const uchar* p) { return quint64(Le32(p)) | (quint64(Le32(p + 4)) << 32); }

// The 64-bit values of a zip64 extra field (id 1), in the order of the
// 32-bit fields that hold 0xFFFFFFFF: uncompressed size, compressed size,
// local header offset.
void LerExtraZip64(const uchar* extra, qsizetype tamanho, quint64& descomprimido, quint64& comprimido,
                   quint64* deslocamento)
{
    qsizetype i = 0;
    while (i + 4 <= tamanho) {
        const quint16 id = Le16(extra + i);
        const quint16 n = Le16(extra + i + 2);
        if (i + 4 + n > tamanho)
            return;
        if (id == 1) {
            const uchar* v = extra + i + 4;
            qsizetype usado = 0;
            auto proximo = [&](quint64& campo) {
                if (campo == 0xFFFFFFFFu && usado + 8 <= n) {
                    campo = Le64(v + usado);
                    usado += 8;
                }
            };
            proximo(descomprimido);
            proximo(comprimido);
            if (deslocamento)
                proximo(*deslocamento);
            return;
        }
        i += 4 + n;
    }
}

// Reads the zip directory of `arquivo` (every end-of-directory record found
// in its tail, so no reader can pick another one) and the local header of
// each entry, and refuses the package when an entry's declared size, the
// total, or an entry's compression ratio passes the limits above.
void VerificarPacoteZip(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Erro(arquivo, f.errorString());
    const qint64 tamanhoArquivo = f.size();
    const qint64 inicioCauda = std::max<qint64>(0, tamanhoArquivo - (22 + 65535 + 20));
    if (!f.seek(inicioCauda))
        throw Erro(arquivo, f.errorString());
    const QByteArray cauda = f.read(tamanhoArquivo - inicioCauda);
    const auto* c = reinterpret_cast<const uchar*>(cauda.constData());

    auto lerEm = [&](qint64 posicao, qint64 n) {
        QByteArray b;
        if (posicao >= 0 && n >= 0 && posicao + n <= tamanhoArquivo && f.seek(posicao))
            b = f.read(n);
        return b.size() == n ? b : QByteArray();
    };
    auto grandeDemais = [&](const QByteArray& nome, const QString& motivo) {
        return Erro(arquivo, QStringLiteral("o pacote zip não é aceito: a parte \"%1\" %2")
                                 .arg(QString::fromUtf8(nome), motivo));
    };
    auto conferir = [&](const QByteArray& nome, quint64 descomprimido, quint64 comprimido) {
        if (descomprimido > MaximoEntradaZip)
            throw grandeDemais(nome, QStringLiteral("declara %1 bytes depois de descompactada (o limite é %2)")
                                         .arg(descomprimido).arg(MaximoEntradaZip));
        if (descomprimido > MinimoRazaoZip && descomprimido / std::max<quint64>(comprimido, 1) > MaximoRazaoZip)
            throw grandeDemais(nome, QStringLiteral("declara %1 bytes depois de descompactada a partir de %2 (taxa de "
                                                    "compactação acima de %3 para 1)")
                                         .arg(descomprimido).arg(comprimido).arg(MaximoRazaoZip));
    };

    bool achou = false;
    int candidatos = 0;
    for (qsizetype fim = cauda.size() - 22; fim >= 0; --fim) {
        if (Le32(c + fim) != 0x06054b50u)
            continue;
        if (++candidatos > 16)
            throw Erro(arquivo, QStringLiteral("o pacote zip tem registros de fim de diretório demais"));
        const qint64 posicaoFim = inicioCauda + fim;
        quint64 entradas = Le16(c + fim + 10);
        quint64 tamanhoDiretorio = Le32(c + fim + 12);
        quint64 inicioDiretorio = Le32(c + fim + 16);
        if (entradas == 0xFFFF || tamanhoDiretorio == 0xFFFFFFFFu || inicioDiretorio == 0xFFFFFFFFu) {
            // Zip64: the locator just before points at the 64-bit record.
            if (fim < 20 || Le32(c + fim - 20) != 0x07064b50u)
                continue;
            const QByteArray registro = lerEm(qint64(std::min<quint64>(Le64(c + fim - 20 + 8), quint64(tamanhoArquivo))), 56);
            const auto* r = reinterpret_cast<const uchar*>(registro.constData());
            if (registro.isEmpty() || Le32(r) != 0x06064b50u)
                continue;
            entradas = Le64(r + 32);
            tamanhoDiretorio = Le64(r + 40);
            inicioDiretorio = Le64(r + 48);
        }
        if (inicioDiretorio > quint64(posicaoFim) || tamanhoDiretorio > quint64(posicaoFim) - inicioDiretorio)
            continue;  // no directory: a signature inside other data
        if (qint64(tamanhoDiretorio) > MaximoDiretorioZip || entradas > MaximoEntradasZip)
            throw Erro(arquivo, QStringLiteral("o diretório do pacote zip é grande demais (%1 partes)").arg(entradas));
        const QByteArray diretorio = lerEm(qint64(inicioDiretorio), qint64(tamanhoDiretorio));
        if (diretorio.size() != qsizetype(tamanhoDiretorio))
            continue;
        achou = true;
        const auto* d = reinterpret_cast<const uchar*>(diretorio.constData());
        quint64 total = 0;
        qsizetype i = 0;
        for (quint64 e = 0; e < entradas && i + 46 <= diretorio.size(); ++e) {
            if (Le32(d + i) != 0x02014b50u)
                break;
            const quint16 bandeiras = Le16(d + i + 8);
            quint64 comprimido = Le32(d + i + 20);
            quint64 descomprimido = Le32(d + i + 24);
            const quint16 n = Le16(d + i + 28), m = Le16(d + i + 30), k = Le16(d + i + 32);
            quint64 local = Le32(d + i + 42);
            if (i + 46 + n + m + k > diretorio.size())
                break;
            const QByteArray nome = diretorio.mid(i + 46, n);
            LerExtraZip64(d + i + 46 + n, m, descomprimido, comprimido, &local);
            conferir(nome, descomprimido, comprimido);
            total += descomprimido;
            if (total > MaximoTotalZip)
                throw Erro(arquivo, QStringLiteral("o pacote zip declara mais de %1 bytes descompactados no total")
                                        .arg(MaximoTotalZip));
            // The local header may declare other sizes; the parser may trust it.
            const QByteArray cabecalho = lerEm(qint64(std::min<quint64>(local, quint64(tamanhoArquivo))), 30);
            const auto* h = reinterpret_cast<const uchar*>(cabecalho.constData());
            if (!cabecalho.isEmpty() && Le32(h) == 0x04034b50u && !(bandeiras & 0x08)) {
                quint64 comprimidoLocal = Le32(h + 18), descomprimidoLocal = Le32(h + 22);
                const QByteArray extra = lerEm(qint64(local) + 30 + Le16(h + 26), Le16(h + 28));
                LerExtraZip64(reinterpret_cast<const uchar*>(extra.constData()), extra.size(), descomprimidoLocal,
                              comprimidoLocal, nullptr);
                conferir(nome, descomprimidoLocal, comprimidoLocal);
            }
            i += 46 + n + m + k;
        }
    }
    if (!achou)
        throw Erro(arquivo, QStringLiteral("o arquivo não é um pacote zip (falta o diretório)"));
}

} // namespace

struct TLeitorPlanilha {
    static void Xls(TPlanilha& p, const QString& arquivo)
    {
        const void* h = nullptr;
        const QByteArray nome = QFile::encodeName(arquivo);
        const int r = freexl_open(nome.constData(), &h);
        struct Fechar {
            const void* h;
            ~Fechar()
            {
                if (h)
                    freexl_close(h);
            }
        } fechar{h};
        if (r != FREEXL_OK || !h)
            throw Erro(arquivo, QStringLiteral("o arquivo não é uma pasta de trabalho do Excel 97-2003 válida"));
        unsigned int info = 0;
        if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            throw Erro(arquivo, QStringLiteral("a pasta de trabalho está protegida por senha"));
        unsigned int folhas = 0;
        if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &folhas) != FREEXL_OK || folhas == 0)
            throw Erro(arquivo, QStringLiteral("a pasta de trabalho não tem planilhas"));
        if (freexl_select_active_worksheet(h, 0) != FREEXL_OK)
            throw Erro(arquivo, QStringLiteral("a primeira planilha não pode ser lida"));
        unsigned int linhas = 0;
        unsigned short colunas = 0;
        if (freexl_worksheet_dimensions(h, &linhas, &colunas) != FREEXL_OK)
            throw Erro(arquivo, QStringLiteral("a primeira planilha não pode ser lida"));
        VerificarTamanho(arquivo, linhas, colunas);
        for (unsigned int l = 0; l < linhas; ++l) {
            for (unsigned short c = 0; c < colunas; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, l, c, &v) != FREEXL_OK)
                    throw Erro(arquivo, QStringLiteral("célula ilegível na linha %1, coluna %2").arg(l + 1).arg(c + 1));
                TCelulaPlanilha celula;
                switch (v.type) {
                case FREEXL_CELL_INT: celula = Numero(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: celula = Numero(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    celula = Texto(v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString());
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    const QString t = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
                    double serial = 0;
                    celula = SerialDeTextoIso(t, serial) ? Data(serial) : Texto(t);
                    break;
                }
                default: break;
                }
                if (!celula.Vazia())
                    p.Guardar(int(l) + 1, int(c) + 1, std::move(celula));
            }
        }
    }

    static void Orcus(TPlanilha& p, const QString& arquivo, bool ods)
    {
        ss::document doc(ss::range_size_t{1048576, 16384});
        ss::import_factory fabrica(doc);
        const std::string caminho = QFile::encodeName(arquivo).toStdString();
        VerificarPacoteZip(arquivo);
        try {
            if (ods) {
                orcus::orcus_ods filtro(&fabrica);
                filtro.read_file(caminho);
            } else {
                orcus::orcus_xlsx filtro(&fabrica);
                filtro.read_file(caminho);
            }
        } catch (const std::exception& e) {
            // The reader gives no reason for some files that are no workbook at all.
            const QString motivo = QString::fromUtf8(e.what()).trimmed();
            throw Erro(arquivo, motivo.isEmpty() ? (ods ? QStringLiteral("o arquivo não é uma planilha ODS válida")
                                                        : QStringLiteral("o arquivo não é uma pasta de trabalho XLSX válida"))
                                                 : motivo);
        }
        if (doc.get_sheet_count() == 0)
            throw Erro(arquivo, QStringLiteral("a pasta de trabalho não tem planilhas"));
        const ss::sheet* folha = doc.get_sheet(0);
        if (!folha)
            throw Erro(arquivo, QStringLiteral("a primeira planilha não pode ser lida"));
        const ixion::abs_range_t area = folha->get_data_range();
        if (!area.valid() || area.last.row < 0 || area.last.column < 0)
            return; // an empty sheet
        VerificarTamanho(arquivo, qint64(area.last.row) + 1, qint64(area.last.column) + 1);

        const ixion::model_context& modelo = doc.get_model_context();
        const ss::styles& estilos = doc.get_styles();
        // A cell format names its number format by identifier (xlsx numFmtId);
        // built-in formats have no entry of their own.
        std::unordered_map<size_t, bool> datas;
        for (size_t i = 0; i < estilos.get_number_format_count(); ++i)
            if (const ss::number_format_t* nf = estilos.get_number_format(i))
                datas.emplace(nf->identifier, FormatoDeData(nf->identifier, nf->format_string));
        auto ehData = [&](int l, int c) {
            const ss::cell_format_t* formato = estilos.get_cell_format(folha->get_cell_format(l, c));
            if (!formato)
                return false;
            const auto it = datas.find(formato->number_format);
            return it != datas.end() ? it->second : FormatoDeData(formato->number_format, {});
        };
        for (int l = 0; l <= area.last.row; ++l) {
            for (int c = 0; c <= area.last.column; ++c) {
                const ixion::abs_address_t end(0, l, c);
                TCelulaPlanilha celula;
                try {
                    switch (modelo.get_celltype(end)) {
                    case ixion::celltype_t::string: {
                        const std::string_view t = modelo.get_string_value(end);
                        celula = Texto(QString::fromUtf8(t.data(), qsizetype(t.size())));
                        break;
                    }
                    case ixion::celltype_t::numeric: {
                        const double v = modelo.get_numeric_value(end);
                        celula = ehData(l, c) ? Data(v) : Numero(v);
                        break;
                    }
                    case ixion::celltype_t::boolean:
                        celula = Numero(modelo.get_boolean_value(end) ? 1.0 : 0.0);
                        break;
                    case ixion::celltype_t::formula: {
                        const ixion::formula_result r = modelo.get_formula_result(end);
                        if (r.get_type() == ixion::formula_result::result_type::value)
                            celula = ehData(l, c) ? Data(r.get_value()) : Numero(r.get_value());
                        else if (r.get_type() == ixion::formula_result::result_type::string)
                            celula = Texto(QString::fromStdString(r.get_string()));
                        break;
                    }
                    default: break;
                    }
                } catch (const std::exception&) {
                    // A formula without a stored result reads as empty.
                    celula = TCelulaPlanilha();
                }
                if (celula.Tipo == TTipoCelulaPlanilha::Numero || celula.Tipo == TTipoCelulaPlanilha::Data) {
                    if (!std::isfinite(celula.Valor))
                        celula = TCelulaPlanilha();
                }
                if (!celula.Vazia())
                    p.Guardar(l + 1, c + 1, std::move(celula));
            }
        }
    }
};

QString TPlanilha::TextoData(double serial)
{
    if (!std::isfinite(serial))
        return QString();
    const double dia = std::floor(serial);
    const qint64 ms = qint64(std::llround((serial - dia) * 86400000.0));
    const QTime hora = QTime(0, 0).addMSecs(ms >= 86400000 ? 86399999 : ms);
    const QString horaTexto = hora.toString(QStringLiteral("HH:mm:ss"));
    if (serial >= 0 && serial < 1)
        return horaTexto;
    const QString data = SerialToDate(dia).toString(QStringLiteral("yyyy-MM-dd"));
    return ms == 0 ? data : data + QLatin1Char(' ') + horaTexto;
}

void TPlanilha::Guardar(int linha, int coluna, TCelulaPlanilha celula)
{
    m_linhas = std::max(m_linhas, linha);
    m_colunas = std::max(m_colunas, coluna);
    m_celulas.insert((qint64(linha) << 32) | qint64(coluna), std::move(celula));
}

const TCelulaPlanilha& TPlanilha::Celula(int linha, int coluna) const
{
    static const TCelulaPlanilha vazia;
    const auto it = m_celulas.constFind((qint64(linha) << 32) | qint64(coluna));
    return it == m_celulas.constEnd() ? vazia : *it;
}

QString TPlanilha::TextoPonto(int linha, int coluna) const
{
    const TCelulaPlanilha& c = Celula(linha, coluna);
    return c.Tipo == TTipoCelulaPlanilha::Numero ? FloatToStrPonto(c.Valor) : c.Texto;
}

void TPlanilha::Ler(const QString& arquivo)
{
    m_linhas = m_colunas = 0;
    m_celulas.clear();
    const QFileInfo info(arquivo);
    if (!info.isFile())
        throw Erro(arquivo, QStringLiteral("o arquivo não existe"));
    const QString extensao = info.suffix().toLower();
    TPlanilha lida;
    try {
        if (extensao == QLatin1String("xls"))
            TLeitorPlanilha::Xls(lida, arquivo);
        else if (extensao == QLatin1String("xlsx") || extensao == QLatin1String("xlsm"))
            TLeitorPlanilha::Orcus(lida, arquivo, false);
        else if (extensao == QLatin1String("ods"))
            TLeitorPlanilha::Orcus(lida, arquivo, true);
        else
            throw Erro(arquivo, QStringLiteral("formato de planilha não reconhecido (use .xls, .xlsx ou .ods)"));
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& e) {
        throw Erro(arquivo, QString::fromUtf8(e.what()));
    }
    *this = std::move(lida);
}
