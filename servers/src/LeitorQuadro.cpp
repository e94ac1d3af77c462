/*
 * Reads one length-framed reply that is fed in arbitrary pieces. A line of decimal digits ending
 * in CR LF gives the body length, and then exactly that many bytes are collected into FCorpo.
 * Alimentar returns how many input bytes it used, so bytes past the end of the body are left to
 * the caller. Any malformed length line throws EErroComunicacao.
 */
#include "pexlor/LeitorQuadro.h"

#include "merrowin/Texto.h"

#include <algorithm>

namespace {
constexpr int MAXIMO_DIGITOS = 19;
}

// A negative limit becomes 0 and a larger one TAMANHO_MAXIMO_RESPOSTA, so no announced length
// above that cap is accepted.
TLeitorQuadro::TLeitorQuadro(int64_t tamanhoMaximo)
    : FMaximo(std::clamp<int64_t>(tamanhoMaximo, 0, TAMANHO_MAXIMO_RESPOSTA))
{
}

int64_t TLeitorQuadro::Alimentar(const char* dados, int64_t tamanho)
{
    int64_t usados = 0;
    while (!FTamanhoLido && usados < tamanho) {
        const char c = dados[usados++];
        const bool temCR = FLinha.endsWith('\r');
        if (temCR) {
            if (c != '\n')
                throw EErroComunicacao(QStringLiteral("Resposta inválida: a linha do tamanho não termina com CR LF."));
            FLinha.chop(1);
            if (FLinha.isEmpty())
                throw EErroComunicacao(QStringLiteral("Resposta inválida: a linha do tamanho está vazia."));
            // Checked after each digit: "12" builds 1 then 12, and a length that is too large
            // fails as soon as it passes FMaximo.
            int64_t n = 0;
            for (char d : FLinha) {
                n = n * 10 + (d - '0');  // stays below 10 x the cap: no overflow
                if (n > FMaximo)
                    throw EErroComunicacao(QStringLiteral("Resposta inválida: tamanho %1 acima do limite de %2 bytes.")
                                               .arg(QString::fromLatin1(FLinha))
                                               .arg(FMaximo));
            }
            FTamanho = n;
            FTamanhoLido = true;
            FLinha.clear();
        } else if (c == '\r') {
            FLinha.append(c);
        } else if (c >= '0' && c <= '9') {
            // Caps the raw line; the value check still applies once the line ends.
            if (FLinha.size() >= MAXIMO_DIGITOS)
                throw EErroComunicacao(QStringLiteral("Resposta inválida: a linha do tamanho tem mais de 19 dígitos."));
            FLinha.append(c);
        } else {
            throw EErroComunicacao(QStringLiteral("Resposta inválida: a linha do tamanho não é um número."));
        }
    }
    if (FTamanhoLido && usados < tamanho) {
        const int64_t falta = FTamanho - int64_t(FCorpo.size());
        // Only what the body still lacks is taken: with 5 bytes missing and 100 fed, 5 are used
        // and the return tells the caller 95 stay unread.
        const int64_t n = std::min(falta, tamanho - usados);
        if (n > 0) {
            // Grow geometrically, but never past the announced length.
            const int64_t necessario = int64_t(FCorpo.size()) + n;
            // With FTamanho 5000 and 1024-byte pieces the capacity goes 1024, 2048, 4096, then
            // 5000 rather than 8192.
            if (necessario > int64_t(FCorpo.capacity()))
                FCorpo.reserve(qsizetype(std::min<int64_t>(FTamanho, std::max<int64_t>(necessario, 2 * int64_t(FCorpo.capacity())))));
            FCorpo.append(dados + usados, qsizetype(n));
            usados += n;
        }
    }
    return usados;
}

QString TLeitorQuadro::Texto() const
{
    // Stops at the first NUL byte, so anything after one is dropped.
    const qsizetype zero = FCorpo.indexOf('\0');
    return DeLatin1(zero < 0 ? FCorpo : FCorpo.left(zero));
}
