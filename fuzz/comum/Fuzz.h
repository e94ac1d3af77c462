#pragma once
// Shared by the fuzz targets. A target defines LLVMFuzzerTestOneInput: it
// hands the bytes to a reader through its public interface, lets only our
// own exceptions (Exception and its kinds) pass, and where a writer exists
// checks that what was read survives a write and a read. Anything else, a
// foreign exception, a crash or a failed check, ends the process: a finding.
//
// The same sources build two ways: with clang and libFuzzer (make fuzz), or
// with the suite's compiler as a plain program that replays the files and
// folders given on its command line (make test-asan replays the seeds and
// the regressions of each target).
#include "merrowin/Excecoes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace fuzz {

// An input that stands for several files holds them one after the other,
// each part ended by this line (the last part needs none).
inline constexpr const char* SEPARADOR = "\n--8<-- parte --8<--\n";

// Exactly `quantas` parts of the input (the missing ones empty, the rest
// of the input in the last one).
QList<QByteArray> Partes(const uint8_t* dados, size_t tamanho, int quantas);
// The parts joined back (for making seeds).
QByteArray Juntar(const QList<QByteArray>& partes);

// A folder of this process for the files of one input, and a file in it.
QString Pasta();
QString Gravar(const QString& nome, const QByteArray& bytes);
QByteArray Ler(const QString& caminho);
void Apagar(const QString& nome);

// Prints the reason and aborts: a finding.
[[noreturn]] void Falha(const QString& motivo);
inline void Verificar(bool condicao, const QString& motivo)
{
    if (!condicao)
        Falha(motivo);
}

// Runs `f`; true when it ended normally, false when it threw one of our
// exceptions. Any other exception goes on (and ends the process).
template <class F>
bool SoNossas(F&& f)
{
    try {
        f();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Serves the events queued for the GUI thread until `pronto` answers true
// or the process spent `ms` of processor time (every thread's; waiting
// costs next to none, so a hang with nothing running is left to the
// replay's or the fuzzer's own time-out); false on time-out.
bool ProcessarAte(const std::function<bool()>& pronto, int ms);

}  // namespace fuzz
