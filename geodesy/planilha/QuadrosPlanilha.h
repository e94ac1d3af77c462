#pragma once
// The reply of the spreadsheet reader program (leitor_planilha) on its
// standard output, and its decoder on the side of the program that started
// it. All numbers little-endian.
//
//   header   "MWPL" and the version byte 1
//   cell     'C', row u32, column u32 (both from 1), kind u8 (1 number,
//            2 text, 3 date serial, 4 time of day: a fraction of a day from
//            0 up to 1), value f64, text length u32, UTF-8 text (numbers,
//            dates and times: a finite value and no text; texts: a value
//            of 0 and at least one byte). Cells come row by row, each after
//            the one before it.
//   end      'F', rows u32, columns u32: the used range the reader found;
//            nothing may follow
//   error    'E', length u32, UTF-8 message (why the sheet was not read);
//            nothing may follow
//
// The decoder keeps at most one record's bytes, refuses a reply that breaks
// any rule above (lengths, positions, order, kinds, UTF-8, a truncated
// stream) and counts the cells and their text against the caps as they
// arrive.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace quadros_planilha {

inline constexpr char Assinatura[] = {'M', 'W', 'P', 'L', 1};
inline constexpr char RegistroCelula = 'C';
inline constexpr char RegistroFim = 'F';
inline constexpr char RegistroErro = 'E';

enum class TTipoValor : std::uint8_t { Numero = 1, Texto = 2, Data = 3, Hora = 4 };

// The largest sheet a workbook may hold, and the most cells holding
// something that are read from it (a cell an .ods file repeats counts as
// every cell it stands for). The imports read series and tables of a few
// thousand rows; the cap keeps the cells of any workbook, as the importing
// program stores them, well inside 256 MB.
inline constexpr std::uint32_t MaximoLinhas = 1048576;
inline constexpr std::uint32_t MaximoColunas = 16384;
inline constexpr std::int64_t MaximoCelulas = 4'000'000;
// A cell's text and an error message, in bytes, and the text of all cells
// together.
inline constexpr std::uint32_t MaximoTextoCelula = 1024 * 1024;
inline constexpr std::uint32_t MaximoMensagem = 4096;
inline constexpr std::int64_t MaximoTextoTotal = std::int64_t(64) * 1024 * 1024;

// The refusal of a sheet with more cells than MaximoCelulas; it names the cap.
QString TextoCelulasDemais();
// The refusal of a sheet whose texts pass MaximoTextoTotal.
QString TextoTextoDemais();

// The text of UTF-8 bytes, or a null QString when they are not UTF-8 (a
// byte order mark at the start is kept as a character).
QString TextoUtf8(const char* p, std::size_t n);

// Writes the records to a file descriptor, through a buffer of its own.
class TEscritorQuadros {
public:
    explicit TEscritorQuadros(int descritor);
    // False once a write failed (the reader of the pipe went away), and for
    // a cell text above MaximoTextoCelula. An error message above
    // MaximoMensagem is cut at the start of a character.
    bool Cabecalho();
    bool Celula(std::uint32_t linha, std::uint32_t coluna, TTipoValor tipo, double valor, std::string_view texto);
    bool Fim(std::uint32_t linhas, std::uint32_t colunas);
    bool Erro(std::string_view mensagem);
    bool Descarregar();

private:
    bool Acrescentar(const void* dados, std::size_t n);
    int m_descritor;
    char m_buffer[1 << 16];
    std::size_t m_usado = 0;
    bool m_falhou = false;
};

class TDecodificadorQuadros {
public:
    // The destination of each cell, with its text as a QString or as the
    // UTF-8 bytes of the reply (valid for the call only); empty for
    // numbers and dates.
    using TDestino = std::function<void(int linha, int coluna, TTipoValor tipo, double valor, QString texto)>;
    using TDestinoUtf8 =
        std::function<void(int linha, int coluna, TTipoValor tipo, double valor, std::string_view texto)>;
    explicit TDecodificadorQuadros(TDestino destino) : m_destino(std::move(destino)) {}
    explicit TDecodificadorQuadros(TDestinoUtf8 destino) : m_destinoUtf8(std::move(destino)) {}

    enum class TEstado { Lendo, Fim, ErroDoLeitor, Invalido, GrandeDemais };

    // Takes the next bytes of the reply; false when the reply is done with
    // (an end or error record came, or the reply broke a rule or the cap).
    bool Acrescentar(const char* dados, std::size_t n);
    // The reply ended (end of file): a reply without its final record is
    // invalid.
    void Terminar();

    TEstado Estado() const { return m_estado; }
    // Invalido: what was wrong; ErroDoLeitor: the reader's message;
    // GrandeDemais: the refusal naming the cap passed.
    const QString& Motivo() const { return m_motivo; }
    // The used range of the end record.
    int Linhas() const { return m_linhas; }
    int Colunas() const { return m_colunas; }

private:
    bool Invalido(const QString& motivo);
    // The length of the record that starts at p (n bytes at hand), 0 while
    // it is not known yet, -1 after an error.
    std::int64_t TamanhoRegistro(const char* p, std::size_t n);
    bool Registro(const char* r, std::size_t n);

    TDestino m_destino;
    TDestinoUtf8 m_destinoUtf8;
    QByteArray m_pendente;
    bool m_cabecalho = false;
    TEstado m_estado = TEstado::Lendo;
    QString m_motivo;
    std::uint32_t m_ultimaLinha = 0, m_ultimaColuna = 0;
    std::uint32_t m_maiorColuna = 0;
    std::int64_t m_celulas = 0;
    std::int64_t m_textoTotal = 0;
    int m_linhas = 0, m_colunas = 0;
};

}  // namespace quadros_planilha
