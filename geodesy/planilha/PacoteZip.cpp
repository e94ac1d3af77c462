#include "PacoteZip.h"
#include "merrowin/Texto.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>

EInOutError ErroPlanilha(const QString& arquivo, const QString& motivo)
{
    return EInOutError(QStringLiteral("Não foi possível ler a planilha \"%1\": %2").arg(arquivo, motivo));
}

namespace {

// The limits a workbook's zip package must keep before it is handed to the
// parser, which reserves an entry's declared size before it inflates it: a
// small file that declares gigabytes is refused without reading it.
constexpr quint64 MaximoEntradaZip = pacote_zip::MaximoEntrada;   // one entry, inflated
constexpr quint64 MaximoTotalZip = pacote_zip::MaximoTotal;      // all entries, inflated
constexpr quint64 MaximoRazaoZip = 250;  // inflated / compressed, for entries above 1 MiB
constexpr quint64 MinimoRazaoZip = quint64(1) * 1024 * 1024;
constexpr qint64 MaximoDiretorioZip = qint64(64) * 1024 * 1024;
constexpr quint64 MaximoEntradasZip = 100000;

using pacote_zip::Le16;
using pacote_zip::Le32;
using pacote_zip::Le64;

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

} // namespace

// Reads the zip directory (every end-of-directory record found
// in its tail, so no reader can pick another one; the last one, which a
// reader that searches from the end takes, must be sound), every entry the
// directory holds up to the end record whatever count it declares (none may
// run into the end record), and the
// local header of each entry, and refuses the package when an entry's
// declared size (in its 32-bit fields and in its zip64 extra field alike), the
// total, or an entry's compression ratio passes the limits above, or an entry
// declares more compressed bytes than the file holds.
std::vector<pacote_zip::TEntrada> pacote_zip::LerDiretorio(QFile& f)
{
    std::vector<TEntrada> entradasLidas;
    const qint64 tamanhoArquivo = f.size();
    const qint64 inicioCauda = std::max<qint64>(0, tamanhoArquivo - pacote_zip::CaudaMaxima);
    if (!f.seek(inicioCauda))
        throw TErroPacote(f.errorString());
    const QByteArray cauda = f.read(tamanhoArquivo - inicioCauda);
    const auto* c = reinterpret_cast<const uchar*>(cauda.constData());

    auto lerEm = [&](qint64 posicao, qint64 n) {
        QByteArray b;
        if (posicao >= 0 && n >= 0 && posicao + n <= tamanhoArquivo && f.seek(posicao))
            b = f.read(n);
        return b.size() == n ? b : QByteArray();
    };
    auto grandeDemais = [&](const QByteArray& nome, const QString& motivo) {
        return TErroPacote(QStringLiteral("o pacote zip não é aceito: a parte \"%1\" %2")
                                 .arg(QString::fromUtf8(nome), motivo));
    };
    auto conferir = [&](const QByteArray& nome, quint64 descomprimido, quint64 comprimido) {
        if (comprimido > quint64(tamanhoArquivo))
            throw grandeDemais(nome, QStringLiteral("declara %1 bytes compactados, mais do que o arquivo tem (%2)")
                                         .arg(comprimido).arg(tamanhoArquivo));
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
    for (qsizetype fim = cauda.size() - pacote_zip::TamanhoFim; fim >= 0; --fim) {
        if (Le32(c + fim) != pacote_zip::AssinaturaFim)
            continue;
        if (++candidatos > 16)
            throw TErroPacote(QStringLiteral("o pacote zip tem registros de fim de diretório demais"));
        const qint64 posicaoFim = inicioCauda + fim;
        // A record the check cannot follow is a signature inside other data,
        // unless it is the last one.
        const bool ultimo = candidatos == 1;
        auto descartar = [&] {
            if (ultimo)
                throw TErroPacote(QStringLiteral("o último registro de fim de diretório do pacote zip é inválido"));
        };
        pacote_zip::TDiretorio declarado;
        if (!pacote_zip::LerFimDeDiretorio(c + fim, fim, lerEm, declarado)) {
            descartar();
            continue;
        }
        const quint64 entradas = declarado.entradas, tamanhoDiretorio = declarado.tamanho,
                      inicioDiretorio = declarado.inicio;
        if (inicioDiretorio > quint64(posicaoFim) || tamanhoDiretorio > quint64(posicaoFim) - inicioDiretorio) {
            descartar();
            continue;
        }
        // The entries are walked up to the end record, past the declared
        // size and count: a reader may walk them so.
        const quint64 ateOFim = quint64(posicaoFim) - inicioDiretorio;
        if (qint64(ateOFim) > MaximoDiretorioZip + 76 || entradas > MaximoEntradasZip)
            throw TErroPacote(QStringLiteral("o diretório do pacote zip é grande demais (%1 partes)").arg(entradas));
        const QByteArray diretorio = lerEm(qint64(inicioDiretorio), qint64(ateOFim));
        if (diretorio.size() != qsizetype(ateOFim)) {
            descartar();
            continue;
        }
        achou = true;
        const auto* d = reinterpret_cast<const uchar*>(diretorio.constData());
        quint64 total = 0;
        qsizetype i = 0;
        for (quint64 e = 0; i + 4 <= diretorio.size() && Le32(d + i) == 0x02014b50u; ++e) {
            // An entry that runs into the end record (its name, extra field
            // or comment reaching past the directory) is read differently
            // by each reader, sizes and all.
            auto alemDoFim = [&] {
                return TErroPacote(QStringLiteral("o pacote zip não é aceito: a entrada %1 do diretório "
                                                            "passa do início do registro de fim de diretório")
                                                 .arg(e + 1));
            };
            if (i + 46 > diretorio.size())
                throw alemDoFim();
            if (e >= MaximoEntradasZip)
                throw TErroPacote(QStringLiteral("o diretório do pacote zip é grande demais (%1 partes)").arg(e));
            const quint16 bandeiras = Le16(d + i + 8);
            const quint64 comprimido32 = Le32(d + i + 20);
            const quint64 descomprimido32 = Le32(d + i + 24);
            quint64 comprimido = comprimido32;
            quint64 descomprimido = descomprimido32;
            const quint16 n = Le16(d + i + 28), m = Le16(d + i + 30), k = Le16(d + i + 32);
            quint64 local = Le32(d + i + 42);
            if (i + 46 + n + m + k > diretorio.size())
                throw alemDoFim();
            const QByteArray nome = diretorio.mid(i + 46, n);
            LerExtraZip64(d + i + 46 + n, m, descomprimido, comprimido, &local);
            conferir(nome, descomprimido, comprimido);
            // A reader that ignores the zip64 field takes the 32-bit ones.
            conferir(nome, descomprimido32, comprimido32);
            total += descomprimido;
            if (total > MaximoTotalZip)
                throw TErroPacote(QStringLiteral("o pacote zip declara mais de %1 bytes descompactados no total")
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
            if (ultimo)
                entradasLidas.push_back({nome, bandeiras, Le16(d + i + 10), Le32(d + i + 16), comprimido,
                                         descomprimido, local});
            i += 46 + n + m + k;
        }
    }
    if (!achou)
        throw TErroPacote(QStringLiteral("o arquivo não é um pacote zip (falta o diretório)"));
    return entradasLidas;
}

void VerificarPacoteZip(const QString& arquivo)
{
    try {
        const TArquivoAberto aberto(arquivo);
        VerificarPacoteZip(arquivo, aberto.Descritor());
    } catch (const EArquivoRecusado& e) {
        throw ErroPlanilha(arquivo, e.Motivo());
    }
}

void VerificarPacoteZip(const QString& arquivo, int descritor)
{
    QFile f;
    if (!f.open(descritor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !f.seek(0))
        throw ErroPlanilha(arquivo, f.errorString());
    try {
        pacote_zip::LerDiretorio(f);
    } catch (const pacote_zip::TErroPacote& e) {
        throw ErroPlanilha(arquivo, e.Motivo());
    }
}

