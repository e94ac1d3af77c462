#pragma once
// The framing of the TCP exchange: a line with the decimal length N of the
// body (1 to 19 digits, then CR LF), then exactly N bytes. The reader is fed
// in chunks as they arrive, whatever way the network splits them, and never
// holds more than the announced body (itself at most the reader's cap).
#include "merrowin/Excecoes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The largest reply body a server accepts (64 MiB).
inline constexpr int64_t TAMANHO_MAXIMO_RESPOSTA = int64_t(64) * 1024 * 1024;

// A broken exchange: hostile framing, a time-out, a closed connection.
class EErroComunicacao : public Exception { using Exception::Exception; };

class TLeitorQuadro {
public:
    explicit TLeitorQuadro(int64_t tamanhoMaximo = TAMANHO_MAXIMO_RESPOSTA);

    // Takes bytes from `dados`; returns how many were used. Bytes after the
    // end of the body are not used (the caller may ignore them). Throws
    // EErroComunicacao for a length line that is not 1 to 19 digits followed
    // by CR LF, or a length above the cap.
    int64_t Alimentar(const char* dados, int64_t tamanho);
    int64_t Alimentar(const QByteArray& dados) { return Alimentar(dados.constData(), dados.size()); }

    bool TamanhoLido() const { return FTamanhoLido; }
    bool Completo() const { return FTamanhoLido && int64_t(FCorpo.size()) == FTamanho; }
    // The announced length N (0 until the length line is read).
    int64_t Tamanho() const { return FTamanho; }
    // The bytes of the body received so far.
    const QByteArray& Corpo() const { return FCorpo; }
    // The body up to its first zero byte, as Latin-1 text.
    QString Texto() const;
    // Bytes allocated (length line and body).
    int64_t Memoria() const { return int64_t(FLinha.capacity()) + int64_t(FCorpo.capacity()); }

private:
    int64_t FMaximo;
    QByteArray FLinha;  // digits of the length line read so far (and a CR)
    QByteArray FCorpo;
    int64_t FTamanho = 0;
    bool FTamanhoLido = false;
};
