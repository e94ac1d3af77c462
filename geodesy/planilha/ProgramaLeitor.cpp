// The spreadsheet reader program: leitor_planilha <xls|xlsx|ods> <file>, or
// leitor_planilha <xls|xlsx|ods> - <name> to read the plain file it was
// handed as its standard input (the importing program opens and checks the
// file, and the reader reads what was checked; <name> is for nobody but a
// person looking at the process list). A file named is opened as every
// named file is (TArquivoAberto): a pipe is refused, never waited on.
// Reads the first sheet of the file under a memory and a processor-time
// limit of its own, set before anything is parsed, and writes the cells to
// the pipe it got as its standard output in the form of QuadrosPlanilha.h:
// an error record when the sheet cannot be read, the end record when it was.
// The program that started it applies the wall-clock limit.
#include "LeitorPlanilha.h"
#include "QuadrosPlanilha.h"

#include "merrowin/Texto.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LEITOR_SANITIZADO 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LEITOR_SANITIZADO 1
#endif
#endif

namespace {

namespace qp = quadros_planilha;

constexpr rlim_t LimiteMemoria = rlim_t(1) << 30;  // address space, bytes
constexpr rlim_t LimiteProcessador = 60;            // seconds

// Lowers a limit to `valor`, never raising one already in force.
void Limitar(int recurso, rlim_t valor, rlim_t folga)
{
    rlimit r{};
    if (getrlimit(recurso, &r) != 0)
        return;
    const rlim_t teto = r.rlim_max == RLIM_INFINITY ? valor + folga : std::min(valor + folga, r.rlim_max);
    r.rlim_cur = std::min({valor, teto, r.rlim_cur});
    r.rlim_max = teto;
    setrlimit(recurso, &r);
}

// The parsing libraries print on standard output: the reply goes on a
// descriptor of its own (not inherited by any program a library starts),
// and descriptor 1 then points at standard error (or nowhere). -1 when the
// reply has nowhere to go.
int SepararResposta()
{
    const int resposta = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (resposta < 0)
        return -1;
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        const int nulo = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nulo < 0 || dup2(nulo, STDOUT_FILENO) < 0)
            return -1;
        close(nulo);
    }
    return resposta;
}

// The address-space limit in force, in the user's words ("1 GiB",
// "600 MiB"); the program's own, or a lower one it inherited.
std::string TextoLimiteMemoria()
{
    rlim_t limite = LimiteMemoria;
#ifndef LEITOR_SANITIZADO
    rlimit r{};
    if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
        limite = r.rlim_cur;
#endif
    constexpr rlim_t MiB = rlim_t(1) << 20, GiB = rlim_t(1) << 30;
    if (limite % GiB == 0)
        return std::to_string(limite / GiB) + " GiB";
    if (limite >= MiB)
        return std::to_string(limite / MiB) + " MiB";
    return std::to_string(limite) + " bytes";
}

// Ends the program once its reply is written, without the exit handlers:
// nothing is left to release, and a leak report of a library at exit must
// not turn a whole reply into a failure.
[[noreturn]] void Terminar(int codigo) { std::_Exit(codigo); }

}  // namespace

#ifdef LEITOR_SANITIZADO
// The sanitizers reserve terabytes of address space for their shadow, so the
// address-space limit cannot be used; their allocator is bounded instead (it
// ends the program on a larger request rather than failing it).
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=1024:hard_rss_limit_mb=2048";
}
#endif

int main(int argc, char** argv)
{
#ifndef LEITOR_SANITIZADO
    Limitar(RLIMIT_AS, LimiteMemoria, 0);
#endif
    // SIGXCPU at the limit, SIGKILL a few seconds later; no core files.
    Limitar(RLIMIT_CPU, LimiteProcessador, 5);
    Limitar(RLIMIT_CORE, 0, 0);
    // Made now: when it is needed, memory may be short.
    const std::string semMemoria = "o leitor de planilhas excedeu o limite de memória (" + TextoLimiteMemoria() + ")";

    const int resposta = SepararResposta();
    if (resposta < 0)
        return 1;
    qp::TEscritorQuadros saida(resposta);
    if (!saida.Cabecalho())
        return 1;
    const bool entrada = argc == 4 && std::strcmp(argv[2], "-") == 0;
    if (argc != 3 && !entrada) {
        saida.Erro("uso: leitor_planilha <xls|xlsx|ods> <arquivo>");
        return 2;
    }
    leitor_planilha::TFormato formato;
    if (std::strcmp(argv[1], "xls") == 0)
        formato = leitor_planilha::TFormato::Xls;
    else if (std::strcmp(argv[1], "xlsx") == 0)
        formato = leitor_planilha::TFormato::Xlsx;
    else if (std::strcmp(argv[1], "ods") == 0)
        formato = leitor_planilha::TFormato::Ods;
    else {
        saida.Erro("formato de planilha não reconhecido");
        return 2;
    }
    try {
        std::unique_ptr<TArquivoAberto> aberto;
        int descritor = STDIN_FILENO;
        if (entrada) {
            struct stat st {};
            if (fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode))
                throw leitor_planilha::TErroLeitura("a entrada do leitor de planilhas não é um arquivo comum");
        } else {
            try {
                aberto = std::make_unique<TArquivoAberto>(QFile::decodeName(argv[2]));
            } catch (const EArquivoRecusado& e) {
                throw leitor_planilha::TErroLeitura(e.Motivo().toStdString());
            }
            descritor = aberto->Descritor();
        }
        const leitor_planilha::TArea area = leitor_planilha::Ler(
            formato, descritor,
            [&saida](std::uint32_t l, std::uint32_t c, qp::TTipoValor tipo, double v, std::string_view texto) {
                if (!saida.Celula(l, c, tipo, v, texto))
                    throw leitor_planilha::TErroLeitura("a resposta não pôde ser enviada");
            });
        Terminar(saida.Fim(area.Linhas, area.Colunas) ? 0 : 1);
    } catch (const std::bad_alloc&) {
        saida.Erro(semMemoria);
    } catch (const std::exception& e) {
        const std::string_view motivo = e.what();
        saida.Erro(motivo.empty() ? std::string_view("erro desconhecido") : motivo);
    }
    Terminar(0);
}
