#pragma once
// The parts of a workbook's zip package as the reader program reads them:
// the directory through the same rules as the importing program's check
// (pacote_zip::LerDiretorio), and each part inflated as it is read, a few
// kilobytes at a time, so no part is ever held whole in memory.
#include "PacoteZip.h"

#include <QFile>
#include <QIODevice>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace leitor_planilha {

class TPacoteLido {
public:
    // Reads the package open at `descritor` (a plain file, read from its
    // start; the caller keeps and closes it); throws TErroLeitura when its
    // directory is refused.
    explicit TPacoteLido(int descritor);
    ~TPacoteLido();

    // Whether the package holds the part `nome` (the name as the directory
    // gives it; part names differ from each other by more than their case,
    // as the package format says, so a name that differs only in case is the
    // same part). A name more than one entry holds is refused.
    bool Tem(std::string_view nome) const;
    // The inflated size the directory declares for the part `nome` (0 when
    // the package does not hold it); its device gives no more than that.
    std::uint64_t Tamanho(std::string_view nome) const;

    // A sequential device that gives the inflated bytes of the part `nome`;
    // throws TErroLeitura when the package does not hold it. A part that
    // cannot be inflated, inflates to more or fewer bytes than its entry
    // declares or does not match its checksum makes the device fail: its
    // read returns -1 and Erro() says why.
    std::unique_ptr<QIODevice> Abrir(std::string_view nome) const;

    // Why the last device that failed failed (empty when none did).
    static QString Erro(const QIODevice& dispositivo);

    // What the XML walks of this package's parts have spent of the budgets
    // the package has for all of them together (TXmlParte counts it).
    struct TGastoXml {
        std::int64_t elementos = 0, atributos = 0, pares = 0, declaracoes = 0, referencias = 0;
    };
    TGastoXml& GastoXml() const { return m_gastoXml; }

private:
    const pacote_zip::TEntrada* Achar(std::string_view nome) const;

    mutable QFile m_arquivo;
    std::vector<pacote_zip::TEntrada> m_entradas;
    mutable TGastoXml m_gastoXml;
};

}  // namespace leitor_planilha
