#pragma once
// Shapefile layers: the main file ".shp" (geometry), its index ".shx", the
// projection text ".prj" (read only), the dBASE III attribute table ".dbf"
// and the colour sidecar ".cor" of our own, which keeps the pens, brushes and
// point-symbol settings the shapefile format cannot hold.
//
// The handler is registered as "ShapeFile" ("ShapeFile (*.shp)|*.shp" for
// reading and writing) when the library is loaded; callers go through
// TGISObjetoList::Ler and Gravar.
//
// Reading builds the objects of one read apart from the target list and
// appends them only when the whole set has been read, so a failed read
// leaves the list as it was. Writing prepares the four files in memory,
// writes them complete beside the set and then swaps them in, so that at
// every instant, a crash included, either the whole old set or the whole new
// one can be read; the next read or save finishes a swap a crash cut short
// and removes what it left beside the set. Only the files the save's mark
// describes (sizes and digests) take part in a swap: anything else found
// beside the set, an empty mark included, is never swapped in and is named in
// the log. A mark that lists a file no save could have written beside the
// others (longer than a file of the set can be, a .dbf whose records are not
// those of the index, a sparse file) is found foreign before any byte is
// hashed, so that it costs every read and save next to nothing. A read opens all the files of the set
// before it reads any, as the whole old set or the whole new one even while
// another program saves it; a set file that is not a plain file (a pipe, a
// device, a folder) is refused before anything is read from it.
#include "telvarn/GISBase.h"

#include <QByteArray>
#include <QDate>
#include <QLatin1String>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class TGISPonto;
class TGISLinha;
class TGISArea;
class TGISAreaCircular;

// The bytes of one file of a set, read with bounds checks: reading past the
// end, or past the limit set for the current record, throws EInOutError
// naming the file. The bytes are either all in memory or read from the file
// through a window of bounded size that moves along (a large layer's file
// never lands in memory whole); a file that shrinks under the read fails
// like a truncated one.
class TFluxoLeitura {
public:
    TFluxoLeitura(const QByteArray& dados, const QString& arquivo);
    // Opens the file for reading through a window; throws EInOutError when
    // it cannot be opened or is not a plain file (a pipe, a device, a
    // folder), before anything is read from it.
    explicit TFluxoLeitura(const QString& arquivo);
    // Reads the plain file opened as `arquivo`, up to the size it has now.
    TFluxoLeitura(std::unique_ptr<QFile> aberto, const QString& arquivo);
    ~TFluxoLeitura();
    TFluxoLeitura(const TFluxoLeitura&) = delete;
    TFluxoLeitura& operator=(const TFluxoLeitura&) = delete;

    int64_t Tamanho() const { return m_tamanho; }
    int64_t Posicao() const { return m_pos; }
    // Moves to an absolute offset (0..size).
    void Ir(int64_t posicao);
    void Pular(int64_t bytes) { Ir(m_pos + bytes); }
    // Reads beyond this offset fail (the end of the current record); -1
    // restores the file's end. The bytes from the position up to `fim` are
    // then at hand together.
    void Limitar(int64_t fim);

    int32_t LerInt32BE();
    int32_t LerInt32LE();
    uint32_t LerUInt32LE();
    uint16_t LerUInt16LE();
    uint8_t LerByte();
    double LerDouble();
    // `n` bytes, without copying: valid while the data lives (in memory),
    // or until the next read outside the current record (through a window).
    const char* LerBytes(int64_t n);

    const QString& Arquivo() const { return m_arquivo; }
    // Throws EInOutError naming the file, with the reason.
    [[noreturn]] void Falhar(const QString& motivo) const;

private:
    // The next `n` bytes at hand, or EInOutError.
    void Exigir(int64_t n)
    {
        if (n < 0 || n > m_limite - m_pos)
            FalharLimite();
        if (m_pos < m_janela || m_pos + n > m_fimJanela)
            Carregar(n);
    }
    [[noreturn]] void FalharLimite() const;
    // Reads the window from the position on, with at least `n` bytes.
    void Carregar(int64_t n);
    const char* Atual() const { return m_p + (m_pos - m_janela); }

    QByteArray m_dados;
    const char* m_p = nullptr;
    int64_t m_tamanho = 0;
    int64_t m_limite = 0;
    int64_t m_pos = 0;
    // The file offsets held in m_dados.
    int64_t m_janela = 0;
    int64_t m_fimJanela = 0;
    // Bytes read from the file so far.
    int64_t m_relidos = 0;
    std::unique_ptr<QFile> m_arquivoAberto;
    QString m_arquivo;
};

// Bytes of one file being prepared in memory (little- and big-endian
// integers, doubles, patches at an earlier offset).
class TFluxoEscrita {
public:
    int64_t Tamanho() const { return m_dados.size(); }
    // Room for `n` bytes in all, made at once.
    void Reservar(int64_t n) { m_dados.reserve(qsizetype(n)); }
    void GravarInt32BE(int32_t v);
    void GravarInt32LE(int32_t v);
    void GravarUInt32LE(uint32_t v);
    void GravarUInt16LE(uint16_t v);
    void GravarByte(uint8_t v);
    void GravarDouble(double v);
    void GravarBytes(const QByteArray& bytes);
    void GravarBytes(const char* p, int64_t n);
    void CorrigirInt32BE(int64_t posicao, int32_t v);
    const QByteArray& Dados() const { return m_dados; }

private:
    QByteArray m_dados;
};

class TTratadorDeShapeFile : public TGISTratadorDeArquivo {
public:
    // Asked for every object a read builds (sender = the handler); an object
    // it refuses is dropped with its attributes and colours.
    using TAoValidar = std::function<bool(TGISTratadorDeArquivo*, TGISObjeto*)>;

    // Type name and filter (reading and writing) in the handler registry.
    static constexpr QLatin1String TIPO{"ShapeFile"};
    static constexpr QLatin1String FILTRO{"ShapeFile (*.shp)|*.shp"};

    explicit TTratadorDeShapeFile(TGISObjetoList* lista);
    ~TTratadorDeShapeFile() override;

    // Reads the set of `arquivo` (with or without its final ".shp") and
    // appends its objects to the list; failures throw EInOutError (or
    // "Arquivo de informações incompatível!" for the contents of the .dbf and
    // .cor) and leave the list unchanged.
    void Ler(const QString& arquivo) override;
    // Writes .shp, .shx, .dbf and .cor beside `arquivo` (its final ".shp"
    // removed). Nothing is replaced unless all four new files are complete
    // on the disk; a layer one of whose files would be longer than the main
    // file can be (2 x (2^31 - 1) bytes), a set another program is saving
    // (the message names the lock file and its holder), a set file the user
    // made read-only, and a name the swap needs taken by something else than
    // a plain file throw EInOutError before anything changes. A lack of
    // memory throws EInOutError as well.
    void Gravar(const QString& arquivo) override;
    // Always true.
    bool Reconhece(QIODevice& dispositivo) override;

    // The process-wide validation event (empty at start).
    static void AtribuirValidar(const TAoValidar& validar);
    static TAoValidar ObterValidar();
    // True without an event, else the event's answer for `objeto`.
    bool DoValido(TGISObjeto* objeto);

    // The projection test of a ".prj": a UTM projection sets UTM_ZONA,
    // UTM_ELIPSOIDE and the offsets added to what is read; any other text
    // reads degrees. A UTM name whose zone is not 1..60 followed by a letter
    // throws EInOutError before any setting changes.
    void LerPRJ(const QString& arquivo);

    // One object from the content of a record, the shape type already read.
    std::unique_ptr<TGISPonto> LerPonto(TFluxoLeitura& fluxo);
    std::unique_ptr<TGISLinha> LerLinha(TFluxoLeitura& fluxo);
    std::unique_ptr<TGISArea> LerArea(TFluxoLeitura& fluxo);
    // Box, parts and points of a polyline or polygon record.
    void LerObjetoGISLinha(TFluxoLeitura& fluxo, TGISLinha& linha);

    // The content of a record after the shape type.
    void GravarPonto(TFluxoEscrita& fluxo, const TGISPonto& ponto);
    void GravarLinha(TFluxoEscrita& fluxo, const TGISLinha& linha);
    void GravarArea(TFluxoEscrita& fluxo, const TGISArea& area);
    void GravarAreaCircular(TFluxoEscrita& fluxo, const TGISAreaCircular& area);
    void GravarObjetoGISLinha(TFluxoEscrita& fluxo, const TGISLinha& linha);

    // Attribute table and colour sidecar of the objects of the read in
    // progress (outside a read: the list's objects from the first). A
    // missing file reads nothing; one that is not a plain file throws
    // EInOutError naming it; contents that do not read throw "Arquivo de
    // informações incompatível!" (a lack of memory is no fault of the file:
    // std::bad_alloc goes on, and Ler makes it its own error).
    void LerInformacoes(const QString& arquivo);
    void LerCor(const QString& arquivo);
    // Write the table and the sidecar of the list's written objects through
    // the safe writer.
    void GravarInformacoes(const QString& arquivo);
    void GravarCor(const QString& arquivo);

    // `tamanho` bytes, kept up to the first NUL (Latin-1).
    static QString LerString(TFluxoLeitura& fluxo, int tamanho);
    // Exactly `tamanho` bytes: the text cut to the length, else the text, a
    // NUL and `preenchimento` up to the length (Latin-1).
    static void GravarString(TFluxoEscrita& fluxo, const QString& texto, int tamanho, char preenchimento);

    // The set's base name: only a final ".shp" goes (any case on reading,
    // lower case on writing).
    static QString NomeBaseLeitura(const QString& arquivo);
    static QString NomeBaseGravacao(const QString& arquivo);

    bool UTM() const { return m_utm; }
    double DeslocamentoLeste() const { return m_deslocamentoLeste; }
    double DeslocamentoNorte() const { return m_deslocamentoNorte; }

protected:
    // The date written into the .dbf header.
    virtual QDate DataDeGravacao() const;

private:
    TGISPosicao ParaPosicao(double x, double y);
    std::vector<TGISObjeto*> Entradas() const;
    // The objects that go to the main file, in list order.
    std::vector<const TGISObjeto*> ObjetosGravados() const;
    // The files' bytes; one that would be longer than a file of the set can
    // be (the name given is the file's, for the message) throws EInOutError.
    void MontarShpShx(const std::vector<const TGISObjeto*>& gravados, const QString& base, QByteArray& shp,
                      QByteArray& shx);
    QByteArray MontarInformacoes(const std::vector<const TGISObjeto*>& gravados, const QString& arquivo) const;
    QByteArray MontarCor(const std::vector<const TGISObjeto*>& gravados, const QString& arquivo) const;
    // The files of the set already opened (nullptr: no such file).
    void LerPRJ(QFile& aberto, const QString& arquivo);
    void LerInformacoes(std::unique_ptr<QFile> aberto, const QString& arquivo);
    void LerCor(std::unique_ptr<QFile> aberto, const QString& arquivo);

    bool m_utm = false;
    double m_deslocamentoLeste = 0.0;
    double m_deslocamentoNorte = -10000000.0;
    // The entries of the read in progress (nullptr where a record built no
    // object), paired with the records of the .dbf and the lines of the .cor.
    std::vector<std::unique_ptr<TGISObjeto>>* m_entradas = nullptr;
};
