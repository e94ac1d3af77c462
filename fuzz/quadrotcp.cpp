// The TCP frames of the data-source servers: the input is fed to the frame
// reader in chunks of changing sizes (the first byte chooses them) and,
// beside it, all at once; both must agree. The body of a whole frame goes
// to the server as its reply.
#include "Fuzz.h"

#include "pexlor/LeitorQuadro.h"
#include "pexlor/Servidor.h"

namespace {

struct TResultado {
    bool erro = false;
    bool completo = false;
    QByteArray corpo;
    int64_t usados = 0;
};

// Feeds `bytes` in chunks of 1..`passo` bytes until the frame is whole, the
// input ends or the reader refuses it.
TResultado Alimentar(const QByteArray& bytes, int passo, int64_t maximo)
{
    TLeitorQuadro leitor(maximo);
    TResultado r;
    qsizetype pos = 0;
    int k = 0;
    r.erro = !fuzz::SoNossas([&] {
        while (pos < bytes.size() && !leitor.Completo()) {
            const qsizetype n = std::min<qsizetype>(bytes.size() - pos, 1 + (k++ * 7) % passo);
            const int64_t usados = leitor.Alimentar(bytes.constData() + pos, n);
            fuzz::Verificar(usados >= 0 && usados <= n, QStringLiteral("the reader used bytes it was not given"));
            fuzz::Verificar(leitor.Completo() || usados == n,
                            QStringLiteral("an incomplete frame left bytes unused"));
            fuzz::Verificar(leitor.Memoria() <= maximo + 64 + 4096,
                            QStringLiteral("the reader holds more than the frame it announced"));
            pos += usados;
            r.usados += usados;
        }
    });
    r.completo = !r.erro && leitor.Completo();
    if (r.completo) {
        fuzz::Verificar(leitor.Corpo().size() == leitor.Tamanho(), QStringLiteral("a whole frame of another size"));
        r.corpo = leitor.Corpo();
        (void)leitor.Texto();
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    if (tamanho == 0)
        return 0;
    const int passo = 1 + dados[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(dados) + 1, qsizetype(tamanho - 1));
    const int64_t maximo = 1 << 20;
    const TResultado aos = Alimentar(bytes, passo, maximo);
    const TResultado inteiro = Alimentar(bytes, int(std::max<qsizetype>(bytes.size(), 1)), maximo);
    // Bytes used before a refusal depend on the chunks; nothing else may.
    fuzz::Verificar(aos.erro == inteiro.erro && aos.completo == inteiro.completo && aos.corpo == inteiro.corpo &&
                        (aos.erro || aos.usados == inteiro.usados),
                    QStringLiteral("the frame reads otherwise when the bytes come in other chunks"));
    if (aos.completo) {
        static TServidorTCP* servidor = new TServidorTCP;
        const QString resposta = QString::fromLatin1(aos.corpo.left(aos.corpo.indexOf('\0') < 0
                                                                        ? aos.corpo.size()
                                                                        : aos.corpo.indexOf('\0')));
        fuzz::SoNossas([&] { servidor->AtualizarDataUltimaAtualizacao(resposta); });
    }
    return 0;
}
