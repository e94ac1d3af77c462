// The reply framing: fixed cases, then random and mutated frames fed in
// random chunkings. Only our exceptions may leave the reader, it never holds
// more than its cap, and every chunking of one input gives one result.
#include "EntradasHostis.h"
#include "pexlor/LeitorQuadro.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// The defaulted operator== makes it possible to compare a whole read with each chunked read field
// by field.
struct Resultado {
    bool erro = false;
    bool completo = false;
    int64_t tamanho = 0;
    QByteArray corpo;
    int64_t usados = 0;
    bool operator==(const Resultado&) const = default;
};

// Feeds `dados` in pieces whose sizes come from `rng` (or all at once).
Resultado Ler(const QByteArray& dados, int64_t cap, std::mt19937* rng, int64_t& memoriaMaxima)
{
    Resultado r;
    // The cap bounds the frame length the reader accepts.
    TLeitorQuadro leitor(cap);
    memoriaMaxima = 0;
    int64_t pos = 0;
    SoExcecoesNossas(QString::fromLatin1(dados.left(60)), [&] {
        try {
            // Feeding stops once the frame is complete, so bytes after it are never offered.
            while (pos < dados.size() && !leitor.Completo()) {
                int64_t n = dados.size() - pos;
                if (rng)
                    n = std::min<int64_t>(n, std::uniform_int_distribution<int>(1, 40)(*rng));
                const int64_t usados = leitor.Alimentar(dados.constData() + pos, n);
                // The reader must never report more bytes used than it was given.
                ASSERT_LE(usados, n);
                memoriaMaxima = std::max(memoriaMaxima, leitor.Memoria());
                r.usados += usados;
                if (usados < n)
                    break;  // the frame ended inside this piece
                pos += n;
            }
        } catch (const EErroComunicacao&) {
            r.erro = true;
            // The error is recorded and rethrown, so the surrounding wrapper still sees it.
            throw;
        }
    });
    r.completo = leitor.Completo();
    r.tamanho = leitor.Tamanho();
    // On error the body and the count of used bytes are dropped, so chunkings that fail at
    // different points still compare equal.
    r.corpo = r.erro ? QByteArray() : leitor.Corpo();
    if (r.erro)
        r.usados = 0;
    return r;
}

struct CasoQuadro {
    const char* nome;
    QByteArray dados;
    bool erro;
    bool completo;
    QString texto;
};

class Quadros : public ::testing::TestWithParam<CasoQuadro> {};

TEST_P(Quadros, WholeAndByteByByte)
{
    const CasoQuadro& c = GetParam();
    // Step 0 feeds the whole input in one call, step 1 feeds it byte by byte until the frame
    // completes; both must agree with the case.
    for (int passo : {0, 1}) {
        TLeitorQuadro leitor(1000);
        bool erro = false;
        try {
            if (passo == 0) {
                leitor.Alimentar(c.dados);
            } else {
                for (qsizetype i = 0; i < c.dados.size() && !leitor.Completo(); ++i)
                    leitor.Alimentar(c.dados.constData() + i, 1);
            }
        } catch (const EErroComunicacao&) {
            erro = true;
        }
        EXPECT_EQ(erro, c.erro) << passo;
        if (!erro) {
            EXPECT_EQ(leitor.Completo(), c.completo) << passo;
            EXPECT_EQ(leitor.Texto(), c.texto) << passo;
        }
    }
}

// A frame is a decimal length, CR LF, then that many body bytes. "ExtraBytesIgnored" reads length
// 3 and keeps "abc". "CutAtFirstZero" passes the size 8 explicitly so the embedded zeros stay in
// the data; its text stops at the first zero, giving "a".
INSTANTIATE_TEST_SUITE_P(
    Casos, Quadros,
    ::testing::Values(
        CasoQuadro{"Empty", "0\r\n", false, true, QString()},
        CasoQuadro{"Plain", "3\r\nabc", false, true, QStringLiteral("abc")},
        CasoQuadro{"ExtraBytesIgnored", "3\r\nabcdef", false, true, QStringLiteral("abc")},
        CasoQuadro{"LeadingZeros", "0003\r\nabc", false, true, QStringLiteral("abc")},
        CasoQuadro{"Incomplete", "5\r\nab", false, false, QStringLiteral("ab")},
        CasoQuadro{"CutAtFirstZero", QByteArray("5\r\na\0b\0c", 8), false, true, QStringLiteral("a")},
        CasoQuadro{"AtTheCap", "1000\r\n" + QByteArray(1000, 'z'), false, true, QString(1000, QLatin1Char('z'))},
        CasoQuadro{"AboveTheCap", "1001\r\n", true, false, {}},
        CasoQuadro{"NineteenNines", "9999999999999999999\r\n", true, false, {}},
        CasoQuadro{"TwentyDigits", "00000000000000000003\r\nabc", true, false, {}},
        CasoQuadro{"NoDigits", "\r\nabc", true, false, {}},
        CasoQuadro{"OnlyLF", "3\nabc", true, false, {}},
        CasoQuadro{"CRWithoutLF", "3\rabc", true, false, {}},
        CasoQuadro{"Sign", "-3\r\nabc", true, false, {}},
        CasoQuadro{"Blank", " 3\r\nabc", true, false, {}},
        CasoQuadro{"Text", "<?xml", true, false, {}}),
    [](const ::testing::TestParamInfo<CasoQuadro>& i) { return std::string(i.param.nome); });

// The default cap is 64 MiB, which is 67108864 bytes; one byte more is refused as soon as the
// header is read.
TEST(LeitorQuadro, TheFullCapIsSixtyFourMebibytes)
{
    TLeitorQuadro leitor;
    EXPECT_NO_THROW(leitor.Alimentar(QByteArray("67108864\r\n")));
    TLeitorQuadro acima;
    EXPECT_THROW(acima.Alimentar(QByteArray("67108865\r\n")), EErroComunicacao);
}

TEST(LeitorQuadro, RandomAndMutatedFramesInRandomChunkings)
{
    constexpr int64_t CAP = 4096;
    // A fixed seed makes every run feed the same inputs and chunkings.
    std::mt19937 rng(20061);
    // CR and LF appear twice, so they are drawn more often; NUL and 0xFF are added after the
    // Latin-1 part.
    const QString alfabeto = QString::fromLatin1("0123456789\r\n\r\nab<>\"", 20) + QChar(0) + QChar(0xFF);
    for (int i = 0; i < 3000; ++i) {
        QByteArray dados;
        // Inputs rotate through three kinds: random text, a well-formed frame whose body of 0 to
        // 6000 bytes may exceed the 4096 cap, and that frame with its first 30 bytes mutated.
        const int tipo = i % 3;
        if (tipo == 0) {
            dados = QByteArray::fromStdString(TextoAleatorio(rng, 60, alfabeto).toLatin1().toStdString());
        } else {
            const int n = std::uniform_int_distribution<int>(0, 6000)(rng);
            QByteArray corpo(n, 'q');
            // Every 97th byte is set to k % 251, so bodies also contain zeros and high bytes.
            for (int k = 0; k < n; k += 97)
                corpo[k] = char(k % 251);
            // The trailing "resto" checks that the reader stops at the frame's end and counts only
            // the bytes it used.
            dados = QByteArray::number(n) + "\r\n" + corpo + "resto";
            if (tipo == 2) {
                const QString mutado = Mutar(rng, QString::fromLatin1(dados.left(30)), alfabeto);
                dados = mutado.toLatin1() + dados.mid(30);
            }
        }
        int64_t memoria = 0;
        const Resultado inteiro = Ler(dados, CAP, nullptr, memoria);
        // The 20 extra bytes leave room for the header beyond the body cap.
        EXPECT_LE(memoria, CAP + 20);
        // Three random chunkings of the same input must each give the same result as one whole
        // read.
        for (int k = 0; k < 3; ++k) {
            const Resultado partes = Ler(dados, CAP, &rng, memoria);
            EXPECT_LE(memoria, CAP + 20);
            ASSERT_EQ(partes.erro, inteiro.erro) << dados.left(40).toStdString();
            ASSERT_EQ(partes.completo, inteiro.completo);
            ASSERT_EQ(partes.corpo, inteiro.corpo);
            ASSERT_EQ(partes.usados, inteiro.usados);
        }
        if (!inteiro.erro && inteiro.completo) {
            EXPECT_LE(inteiro.corpo.size(), CAP);
        }
    }
}

}  // namespace
