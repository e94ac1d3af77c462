// A stand-in for the spreadsheet reader program in the tests of the
// importing program. Started as the reader is (<format> - <file>, the file
// also on its standard input; or <format> <file>), it writes its process id
// to <file>.pid and does what the file's first line says:
//   parar                      the header, then stops itself (SIGSTOP)
//   bloquear                   the header, then waits without the processor
//   fim                        three cells and the end record, then waits
//   erro                       the error record, then waits
//   celulas N C numero         N number cells, C to a row from A1, the end
//   celulas N C texto          the same with one text in every cell
//   celulas N C textos         the same with every text different, of 16
//                              and 17 bytes in turn
//   celulas N C distintos      the same with every text different, of 12
//                              digits
//   celulas N C colidentes     the same with texts of 12 digits chosen so
//                              that std::hash puts them all in the first
//                              1/16 of an open-addressing table of the size
//                              N texts fill (a power of two, at least 1024
//                              and 2 N slots): a table probing from the low
//                              bits of that hash finds them in one cluster
//   celulas N C colidentes0    the same with SipHash under a key of zeros
//                              (libsodium's crypto_shorthash) in place of
//                              std::hash
//   ruido M                    M MiB of lines on its standard error, then
//                              what "fim" sends, and ends
//   bloco M                    M MiB on its standard error in one write, each
//                              8 bytes the offset of their start in
//                              hexadecimal, the last ones the marker
//                              "<<fim do bloco>>\n", then what "fim" sends,
//                              and ends
// Waiting is done without the processor, until the process is killed.
#include "QuadrosPlanilha.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace qp = quadros_planilha;

[[noreturn]] void Esperar()
{
    for (;;)
        pause();
}

// The 12 digits of j.
std::string_view Digitos(char (&texto)[13], unsigned long long j)
{
    for (int d = 11; d >= 0; --d, j /= 10)
        texto[d] = char('0' + j % 10);
    return std::string_view(texto, 12);
}

bool Celulas(qp::TEscritorQuadros& saida, long long n, long long porLinha, const std::string& tipo)
{
    char texto[32], digitos[13];
    // The colliding texts are all found before the first cell goes, so
    // that they come as fast as any others.
    std::string colidentes;
    if (tipo == "colidentes" || tipo == "colidentes0") {
        std::size_t tabela = 1024;
        while (tabela < std::size_t(2 * n))
            tabela *= 2;
        if (sodium_init() < 0)
            return false;
        const unsigned char zeros[crypto_shorthash_KEYBYTES] = {};
        const auto espalhar = [&](std::string_view t) -> std::uint64_t {
            if (tipo == "colidentes")
                return std::hash<std::string_view>{}(t);
            unsigned char h[crypto_shorthash_BYTES];
            crypto_shorthash(h, reinterpret_cast<const unsigned char*>(t.data()), t.size(), zeros);
            std::uint64_t v;
            std::memcpy(&v, h, sizeof v);
            return v;
        };
        colidentes.reserve(std::size_t(12 * n));
        for (unsigned long long j = 0; colidentes.size() < std::size_t(12 * n); ++j)
            if (const std::string_view t = Digitos(digitos, j); (espalhar(t) & (tabela - 1)) < tabela / 16)
                colidentes += t;
    }
    std::uint32_t ultimaLinha = 0, ultimaColuna = 0;
    for (long long i = 0; i < n; ++i) {
        const auto linha = std::uint32_t(i / porLinha + 1), coluna = std::uint32_t(i % porLinha + 1);
        bool ok = true;
        if (tipo == "numero")
            ok = saida.Celula(linha, coluna, qp::TTipoValor::Numero, double(i % 1000) / 4, {});
        else if (tipo == "texto")
            ok = saida.Celula(linha, coluna, qp::TTipoValor::Texto, 0, "Vazão");
        else if (tipo == "distintos")
            ok = saida.Celula(linha, coluna, qp::TTipoValor::Texto, 0, Digitos(digitos, std::uint64_t(i)));
        else if (tipo == "colidentes" || tipo == "colidentes0")
            ok = saida.Celula(linha, coluna, qp::TTipoValor::Texto, 0,
                              std::string_view(colidentes.data() + 12 * i, 12));
        else {
            const int k = std::snprintf(texto, sizeof texto, i % 2 ? "%017lld" : "%016lld", i);
            ok = saida.Celula(linha, coluna, qp::TTipoValor::Texto, 0, std::string_view(texto, std::size_t(k)));
        }
        if (!ok)
            return false;
        ultimaLinha = linha;
        ultimaColuna = std::max(ultimaColuna, coluna);
    }
    return saida.Fim(ultimaLinha, ultimaColuna);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const char* arquivo = argv[argc - 1];
    char pedido[256] = {};
    if (FILE* f = std::fopen(arquivo, "r")) {
        if (!std::fgets(pedido, sizeof pedido, f))
            pedido[0] = 0;
        std::fclose(f);
    }
    if (FILE* f = std::fopen((std::string(arquivo) + ".pid").c_str(), "w")) {
        std::fprintf(f, "%ld\n", long(getpid()));
        std::fclose(f);
    }
    char modo[32] = {}, tipo[32] = {};
    long long n = 0, porLinha = 1;
    std::sscanf(pedido, "%31s %lld %lld %31s", modo, &n, &porLinha, tipo);
    qp::TEscritorQuadros saida(STDOUT_FILENO);
    if (!saida.Cabecalho())
        return 1;
    const std::string m = modo;
    if (m == "parar") {
        saida.Descarregar();
        raise(SIGSTOP);
        Esperar();
    }
    if (m == "bloquear") {
        saida.Descarregar();
        Esperar();
    }
    const auto tresCelulas = [&] {
        return saida.Celula(1, 1, qp::TTipoValor::Texto, 0, "Id") &&
               saida.Celula(2, 1, qp::TTipoValor::Numero, 7, {}) &&
               saida.Celula(2, 3, qp::TTipoValor::Numero, 2.5, {}) && saida.Fim(2, 3);
    };
    if (m == "fim") {
        tresCelulas();
        Esperar();
    }
    if (m == "ruido") {
        char linha[64 * 1024];
        for (std::size_t i = 0; i < sizeof linha; i += 64)
            std::memcpy(linha + i, "aviso do substituto: uma linha que ninguem precisa ler ........\n", 64);
        for (long long i = 0; i < n * 16; ++i) {
            for (std::size_t feito = 0; feito < sizeof linha;) {
                const ssize_t k = write(STDERR_FILENO, linha + feito, sizeof linha - feito);
                if (k < 0 && errno == EINTR)
                    continue;
                if (k <= 0)
                    return 1;
                feito += std::size_t(k);
            }
        }
        return tresCelulas() ? 0 : 1;
    }
    if (m == "bloco") {
        const std::string marca = "<<fim do bloco>>\n";
        std::string bloco(std::size_t(n) << 20, ' ');
        for (std::size_t i = 0; i + 8 <= bloco.size(); i += 8) {
            char h[9];
            std::snprintf(h, sizeof h, "%08zx", i);
            std::memcpy(&bloco[i], h, 8);
        }
        bloco.replace(bloco.size() - marca.size(), marca.size(), marca);
        if (write(STDERR_FILENO, bloco.data(), bloco.size()) != ssize_t(bloco.size()))
            return 1;
        return tresCelulas() ? 0 : 1;
    }
    if (m == "erro") {
        saida.Erro("falha do substituto");
        Esperar();
    }
    if (m == "celulas" && porLinha > 0)
        return Celulas(saida, n, porLinha, tipo) ? 0 : 1;
    saida.Erro("pedido desconhecido");
    return 0;
}
