#pragma once
// The error classes of the suite. Every failure the user may see carries a
// Portuguese message; callers catch `Exception` and show `Mensagem()`.
#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString& Mensagem() const noexcept { return m_mensagem; }

private:
    QString m_mensagem;
};

// A text that is not a number, a date that does not exist.
class EConvertError : public Exception { using Exception::Exception; };
// A file that cannot be opened, read, written or removed.
class EInOutError : public Exception { using Exception::Exception; };
// Division by zero, logarithm of a non-positive number, a non-finite result
// where a finite one is needed.
class EMathError : public Exception { using Exception::Exception; };
// An index outside a list.
class EListError : public Exception { using Exception::Exception; };
// Throws the list error for `indice`, with the system's message.
[[noreturn]] inline void ErroIndiceLista(qsizetype indice)
{
    throw EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(indice));
}
// A database operation that failed.
class EDatabaseError : public Exception { using Exception::Exception; };
