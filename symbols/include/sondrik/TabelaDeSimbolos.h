#pragma once
// Symbol tables: indexed collections of drawable symbols with one text label
// per symbol, stored in a line-oriented text file.
//
// A symbol knows how to draw itself into a rectangle of a painter and how to
// copy another symbol of its kind. How a kind is stored is the business of a
// handler registered for its kind name in the process-wide kind registry.
#include "merrowin/ListaDona.h"
#include "halvium/Cores.h"
#include "halvium/Observador.h"
#include "sondrik/ArquivoTexto.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

class TTabelaDeSimbolos;
class TTratadorDeSimbolo;

// ---------------------------------------------------------------------------
// Symbols

class ISimbolo {
public:
    virtual ~ISimbolo() = default;
    // A new symbol of the same class, as freshly created.
    virtual ISimbolo* Criar() const = 0;
    // Draws the symbol into `r` of `c`.
    virtual void Desenhar(QPainter& c, const QRect& r) = 0;
    // Copies another symbol of the same class; throws Exception otherwise.
    virtual void Assign(const ISimbolo& outro) = 0;
};

// A glyph of a font, fitted to the rectangle and drawn in the painter's pen
// colour.
class TSimboloFonte : public ISimbolo {
public:
    TSimboloFonte();
    ISimbolo* Criar() const override { return new TSimboloFonte; }
    void Desenhar(QPainter& c, const QRect& r) override;
    void Assign(const ISimbolo& outro) override;

    // The glyph: an 8-bit character code, read as Latin-1.
    unsigned char Caractere = 0;
    // Face name (and style) of the glyph.
    QFont Fonte;
    // Character set of the font as stored in the file (1, the default set,
    // when created). Kept for the file; drawing does not use it.
    int CharSet = 1;
    // Size factor applied after the glyph is fitted.
    double Proporcao = 1.0;
};

// A picture stretched over the rectangle.
class TSimboloGrafico : public ISimbolo {
public:
    ISimbolo* Criar() const override { return new TSimboloGrafico; }
    void Desenhar(QPainter& c, const QRect& r) override;
    // Reads the picture again from the source's file.
    void Assign(const ISimbolo& outro) override;

    // Stores the trimmed name in NomeArquivo and loads the picture when the
    // file exists (a missing file keeps the name and leaves Imagem as it was).
    // A relative name is resolved against `pasta` (the current folder when
    // empty); backslashes are accepted and a name that is not found exactly
    // is looked up without regard to case. A picture without an alpha channel
    // becomes transparent where it has the colour of its bottom-left pixel
    // (a JPEG photograph stays opaque).
    // Throws EInOutError when the file exists but is not a readable picture.
    void LerArquivo(const QString& nome, const QString& pasta = QString());

    // The picture drawn; a null image when there is none.
    QImage Imagem;
    // The file name as given, trimmed.
    QString NomeArquivo;
    // The folder a relative NomeArquivo is resolved against.
    QString Pasta;
};

class TListaSimbolo;

// ---------------------------------------------------------------------------
// The kind registry

using TFabricaSimbolo = std::function<ISimbolo*()>;
using TFabricaTratador = std::function<TTratadorDeSimbolo*(TTabelaDeSimbolos*)>;

struct TRegistroSimbolo {
    QString Nome;                    // kind name, at most 10 characters
    std::type_index Classe;          // the exact symbol class
    TFabricaSimbolo CriarSimbolo;    // makes a symbol of the kind
    TFabricaTratador CriarTratador;  // makes a handler for a table
};

// An owning list of symbols. List operations do not raise OnChange; whoever
// changes the list calls DoChange to tell its listeners.
class TListaSimbolo : public TListaDona<ISimbolo> {
public:
    virtual TListaSimbolo* Criar() const { return new TListaSimbolo; }

    using TListaDona<ISimbolo>::Add;
    // Appends a copy of every symbol of `outra` (same class, then Assign).
    void Add(const TListaSimbolo& outra);
    ISimbolo* ObterSimbolo(int indice) const { return Obter(indice); }
    // Frees the symbol at the index and puts `s` in its place.
    void AtribuirSimbolo(int indice, ISimbolo* s) { Atribuir(indice, s); }

    // Registry (process-wide, user-interface thread only). Kind names are
    // compared without regard to case. Registering a name longer than ten
    // characters, or one already present, throws Exception.
    static void RegistrarTratadorDeSimbolo(const QString& nome, TFabricaTratador tratador,
                                           std::type_index classe, TFabricaSimbolo simbolo);
    template <class Simbolo, class Tratador>
    static void RegistrarTratadorDeSimbolo(const QString& nome)
    {
        RegistrarTratadorDeSimbolo(
            nome, [](TTabelaDeSimbolos* t) -> TTratadorDeSimbolo* { return new Tratador(t); },
            std::type_index(typeid(Simbolo)), []() -> ISimbolo* { return new Simbolo; });
    }
    // Lookup by kind name; nullptr when absent.
    static const TRegistroSimbolo* ObterRegistro(const QString& nome);
    // Lookup by the exact class of `s` (no base classes), first entry first.
    static const TRegistroSimbolo* ObterRegistro(const ISimbolo& s);
    static bool ObterTratadorDeSimbolo(const QString& nome, TFabricaTratador& tratador,
                                       TFabricaSimbolo& simbolo);
    // On success sets `nome` and `tratador`; on failure leaves `nome` alone.
    static bool ObterTratadorDeSimbolo(std::type_index classe, QString& nome,
                                       TFabricaTratador& tratador);
    // An absent name is ignored.
    static void RemoverRegistroTratadorDeSimbolo(const QString& nome);
    // The registered kind names, in registration order.
    static QStringList TiposRegistrados();
};

// Sub-symbols drawn into the same rectangle, in list order.
class TSimboloComposto : public ISimbolo {
public:
    ISimbolo* Criar() const override { return new TSimboloComposto; }
    void Desenhar(QPainter& c, const QRect& r) override;
    // Clears the own list and appends copies of the source's sub-symbols.
    void Assign(const ISimbolo& outro) override;

    TListaSimbolo Simbolos;
};

// ---------------------------------------------------------------------------
// Handlers: one object per symbol read or written.

class TTratadorDeSimbolo {
public:
    explicit TTratadorDeSimbolo(TTabelaDeSimbolos* tabela) : m_tabela(tabela) {}
    virtual ~TTratadorDeSimbolo() = default;
    // Reads the kind's fields into `s` and consumes the line end.
    virtual void Ler(TLeitorTexto& f, ISimbolo& s) = 0;
    // Writes the kind's fields and the line end.
    virtual void Gravar(TEscritorTexto& f, const ISimbolo& s) = 0;

    TTabelaDeSimbolos* Tabela() const { return m_tabela; }
    // The folder of the table's file (the current folder when it has none);
    // relative file names in the file are resolved against it.
    QString PastaDaTabela() const;

private:
    TTabelaDeSimbolos* m_tabela;
};

class TTratadorDeSimboloFonte : public TTratadorDeSimbolo {
public:
    using TTratadorDeSimbolo::TTratadorDeSimbolo;
    void Ler(TLeitorTexto& f, ISimbolo& s) override;
    void Gravar(TEscritorTexto& f, const ISimbolo& s) override;
};

class TTratadorDeSimboloGrafico : public TTratadorDeSimbolo {
public:
    using TTratadorDeSimbolo::TTratadorDeSimbolo;
    void Ler(TLeitorTexto& f, ISimbolo& s) override;
    void Gravar(TEscritorTexto& f, const ISimbolo& s) override;
};

class TTratadorDeSimboloComposto : public TTratadorDeSimbolo {
public:
    using TTratadorDeSimbolo::TTratadorDeSimbolo;
    // A count that does not match the sub-symbols that follow throws
    // EInOutError "Arquivo em formato inválido!".
    void Ler(TLeitorTexto& f, ISimbolo& s) override;
    void Gravar(TEscritorTexto& f, const ISimbolo& s) override;
};

// Text before "//" (a comment), or the whole text; trimmed.
QString SemComentario(const QString& texto);
// Throws the error for a kind that has no handler (an empty name when a
// symbol's class is not registered).
[[noreturn]] void ErroTratadorNaoRegistrado(const QString& nome);

// ---------------------------------------------------------------------------
// The table

class TTabelaDeSimbolos : public TSubject {
    Q_OBJECT
public:
    explicit TTabelaDeSimbolos(QObject* dono = nullptr);
    ~TTabelaDeSimbolos() override;

    TListaSimbolo& Simbolos() { return m_simbolos; }
    const TListaSimbolo& Simbolos() const { return m_simbolos; }
    // The picture that DesenharBuffer paints turned.
    QImage& Buffer() { return m_buffer; }
    TColor CorTransparente() const { return m_corTransparente; }
    void AtribuirCorTransparente(TColor cor) { m_corTransparente = cor; }
    // Label i belongs to symbol i.
    QStringList& Rotulos() { return m_rotulos; }
    const QStringList& Rotulos() const { return m_rotulos; }
    const QStringList& ObterRotulos() const { return m_rotulos; }
    // Copies the lines and notifies the observers.
    void AtribuirRotulos(const QStringList& rotulos);
    // The file last given to Importar or Exportar.
    const QString& NomeArquivo() const { return m_nomeArquivo; }

    // Appends the symbols and labels of a symbol-table file, then notifies
    // the observers. Relative file names inside it are resolved against the
    // file's folder. Errors: EInOutError for a missing file, bad numbers or a
    // malformed file; Exception for an unregistered kind. What was read before
    // an error stays in the table.
    void Importar(const QString& arquivo);
    // Writes the table through a temporary file, so that a failure leaves any
    // earlier file untouched. A symbol without a label gets an empty one.
    // Observers are not notified.
    void Exportar(const QString& arquivo);
    // Clears symbols and labels, without notification.
    void Limpar();
    // Label i, or "" when i is outside the labels.
    QString ObterRotulo(int indice) const;

    // The symbol at the index draws itself; an index outside the table throws
    // EListError.
    void Desenhar(int indice, QPainter& c, const QRect& r);
    // As Desenhar while the index is below the number of symbols; nothing at
    // or above it (a negative index throws EListError). The angle does not
    // change the drawing.
    void DesenharRotacionado(int indice, QPainter& c, const QRect& r, double angulo);
    // Paints Buffer turned by `angulo` (radians) into `r`, pixel by pixel,
    // leaving out the pixels of CorTransparente. For small rectangles.
    void DesenharBuffer(QPainter& c, const QRect& r, double angulo);

protected:
    void AoMudarSimbolos();

private:
    TListaSimbolo m_simbolos;
    QImage m_buffer;
    TColor m_corTransparente = static_cast<TColor>(0xFF00FF);
    QStringList m_rotulos;
    QString m_nomeArquivo;
};
