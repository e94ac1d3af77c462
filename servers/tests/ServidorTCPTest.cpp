// The TCP exchange against a scripted peer on 127.0.0.1 (port chosen by the
// system): request bytes, reply framing, time-outs, states and termination.
#include "ParTCP.h"
#include "PortaRecusada.h"
#include "pexlor/Servidor.h"
#include "merrowin/Numeros.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

// The declaration line, CRLF included, that the tests expect at the head of every request and use
// as the prefix of replies. It is 45 bytes: 43 for the declaration and 2 for CRLF.
const QByteArray DECLARACAO = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";

// Exposes two protected members, EnviarMensagem and UltimoErro, to the tests. The constructor
// points the server at the scripted loopback peer.
class TServidorTCPTeste : public TServidorTCP {
public:
    using TServidorTCP::EnviarMensagem;
    using TServidorTCP::UltimoErro;
    explicit TServidorTCPTeste(quint16 porta)
    {
        AtribuirNomeServidor(QStringLiteral("127.0.0.1"));
        // The port goes in as text, so a quint16 from the peer is turned into its decimal string.
        AtribuirPorta(QString::number(porta));
        // Time-outs are in seconds. The tests below expect a 2 s setting to end an exchange after
        // about 1900 ms.
        AtribuirTimeout(20);
    }
};

// The exact text UltimoErro is expected to hold after an exchange that ran out of time.
const QString MSG_TIMEOUT = QStringLiteral("TimeOut: Erro ao tentar receber dados!");

// Builds the framing a request is expected to have: decimal byte count, CRLF, then the body. For
// example, the 45-byte declaration plus the 13-byte "<ObterDados/>" gives "58\r\n" in front.
QByteArray Pedido(const QByteArray& corpo)
{
    return QByteArray::number(corpo.size()) + "\r\n" + corpo;
}

TEST(ServidorTCP, RequestCarriesTheDateOfTheLastReplyUntilInicializar)
{
    const QByteArray resposta = DECLARACAO + "<Dados DataHora=\"2006-05-01T12:00:00\" Valor=\"1\"/>";
    // One script step per Comunicar, and each step accepts a fresh connection, so each exchange
    // here is its own connection. The third reply carries no DataHora.
    TParTCP par({{TPassoPar::Responder, Quadro(resposta)},
                 {TPassoPar::Responder, Quadro(resposta)},
                 {TPassoPar::Responder, Quadro("<?xml?><x/>")}});
    // A port of 0 cannot be dialled, so the test stops here instead of timing out in every
    // exchange.
    ASSERT_NE(par.Porta(), 0);
    TServidorTCPTeste s(par.Porta());

    ASSERT_TRUE(s.Comunicar());
    EXPECT_EQ(s.Resposta(), QString::fromLatin1(resposta));
    EXPECT_EQ(s.DataUltimaAtualizacao(), QDateTime(QDate(2006, 5, 1), QTime(12, 0, 0)));
    EXPECT_EQ(s.EstadoConexao(), ecComDados);
    // This second request must carry the DataHora of the first reply (checked at pedidos[1]).
    ASSERT_TRUE(s.Comunicar());
    // Inicializar drops the remembered date, so the third request equals the first.
    s.Inicializar();
    ASSERT_TRUE(s.Comunicar());

    const QList<QByteArray> pedidos = par.Pedidos();
    ASSERT_EQ(pedidos.size(), 3);
    EXPECT_EQ(pedidos[0], Pedido(DECLARACAO + "<ObterDados/>"));
    // 45 bytes of declaration plus 13 of "<ObterDados/>" make 58.
    EXPECT_TRUE(pedidos[0].startsWith("58\r\n"));
    EXPECT_EQ(pedidos[1], Pedido(DECLARACAO + "<ObterDados DataInicio=\"2006-05-01 12:00:00\"/>"));
    // The same 45 bytes plus the 46-byte element "<ObterDados DataInicio=\"2006-05-01
    // 12:00:00\"/>" make 91. The date's T becomes a space.
    EXPECT_TRUE(pedidos[1].startsWith("91\r\n"));
    EXPECT_EQ(pedidos[2], pedidos[0]);
}

// One exchange per row: what the peer does, whether the exchange succeeds,
// the reply and the final state.
struct CasoTroca {
    // Used as the test-name suffix by the name generator in the instantiation below.
    const char* nome;
    TPassoPar passo;
    // Seconds passed to AtribuirTimeout. The rows with 0 and -5 check how values below one are
    // treated.
    int timeout;
    bool ok;
    QString resposta;
};

class TrocaTCP : public ::testing::TestWithParam<CasoTroca> {};

TEST_P(TrocaTCP, Outcome)
{
    const CasoTroca& c = GetParam();
    TParTCP par({c.passo});
    TServidorTCPTeste s(par.Porta());
    s.AtribuirTimeout(c.timeout);
    // A reply from before the exchange. A failed exchange must leave it untouched, and a
    // successful one must replace it.
    s.AtribuirResposta(QStringLiteral("anterior"));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(s.Comunicar(), c.ok);
    EXPECT_EQ(s.EstadoConexao(), c.ok ? ecComDados : ecSemConexao);
    EXPECT_EQ(s.Resposta(), c.ok ? c.resposta : QStringLiteral("anterior"));
    // UltimoErro must be empty exactly when the exchange succeeds. The message is streamed so that
    // a failure shows what went wrong.
    EXPECT_EQ(s.UltimoErro().isEmpty(), c.ok) << s.UltimoErro().toStdString();
    // A silent peer is given up at the time-out (one second at least), well
    // before it would close by itself (30 s).
    if (c.passo.acao == TPassoPar::Silencio) {
        EXPECT_EQ(s.UltimoErro(), MSG_TIMEOUT);
        // This holds for the rows with time-outs of 0 and -5 too, so any setting below one second
        // behaves as one second.
        EXPECT_GE(t.elapsed(), 900);
    }
    // This stays below the peer's own 30 s close in the Silencio step. A server that waited for
    // the peer instead of its time-out would fail here.
    EXPECT_LT(t.elapsed(), 25000);
}

// Framing rows. "0\r\n" is an empty body that succeeds. "10\r\nabc" closes after 3 of 10 bytes.
// "12abc" has no CRLF after the count. Neither a 17-digit count nor a 20-digit count worth 1 is
// accepted. "8\r\nab\0cdefg" succeeds with only "ab", because the body ends at its first zero
// byte. "3\r\nabcdefghij" takes 3 bytes and ignores the rest. Bytes above 0x7F are read as
// Latin-1.
INSTANTIATE_TEST_SUITE_P(
    Pares, TrocaTCP,
    ::testing::Values(
        CasoTroca{"EmptyReply", {TPassoPar::Responder, "0\r\n"}, 20, true, QString()},
        CasoTroca{"SilentPeerTimesOut", {TPassoPar::Silencio, {}}, 1, false, {}},
        CasoTroca{"TimeoutBelowOneWaitsOneSecond", {TPassoPar::Silencio, {}}, 0, false, {}},
        CasoTroca{"NegativeTimeout", {TPassoPar::Silencio, {}}, -5, false, {}},
        CasoTroca{"EarlyClose", {TPassoPar::Fechar, {}}, 20, false, {}},
        CasoTroca{"ClosedBeforeTheWholeBody", {TPassoPar::Responder, "10\r\nabc"}, 20, false, {}},
        CasoTroca{"LengthWithoutCRLF", {TPassoPar::Responder, "12abc"}, 20, false, {}},
        CasoTroca{"LengthNotANumber", {TPassoPar::Responder, "x1\r\nabc"}, 20, false, {}},
        CasoTroca{"HugeLength", {TPassoPar::Responder, "99999999999999999\r\nabc"}, 20, false, {}},
        CasoTroca{"TwentyDigits", {TPassoPar::Responder, "00000000000000000001\r\na"}, 20, false, {}},
        CasoTroca{"BodyCutAtItsFirstZero", {TPassoPar::Responder, QByteArray("8\r\nab\0cdefg", 11)}, 20, true,
                  QStringLiteral("ab")},
        CasoTroca{"NothingBeyondN", {TPassoPar::Responder, "3\r\nabcdefghij"}, 20, true, QStringLiteral("abc")},
        CasoTroca{"Latin1Body", {TPassoPar::Responder, "3\r\n\xe7\xe3o"}, 20, true,
                  QString::fromLatin1("\xe7\xe3o")}),
    [](const ::testing::TestParamInfo<CasoTroca>& i) { return std::string(i.param.nome); });

// A 5000-byte body with a zero at index 3000. The reply must be the 3000 bytes before the zero,
// and the transfer rate must come out positive.
TEST(ServidorTCP, LongReplyInManyPiecesWithAZeroLate)
{
    QByteArray corpo(5000, 'a');
    corpo[3000] = '\0';
    TParTCP par({{TPassoPar::Responder, Quadro(corpo)}});
    TServidorTCPTeste s(par.Porta());
    ASSERT_TRUE(s.Comunicar());
    EXPECT_EQ(s.Resposta(), QString(3000, QLatin1Char('a')));
    EXPECT_GT(s.TaxaTransferencia(), 0.0);
}

TEST(ServidorTCP, MessageIsSentInPiecesOf1024)
{
    const QByteArray mensagem(2500, 'x');
    // 2500 bytes split into 1024 + 1024 + 452, and an empty message gives no pieces at all.
    const QList<QByteArray> pedacos = TServidorTCP::Pedacos(mensagem);
    ASSERT_EQ(pedacos.size(), 3);
    EXPECT_EQ(pedacos[0].size(), 1024);
    EXPECT_EQ(pedacos[1].size(), 1024);
    EXPECT_EQ(pedacos[2].size(), 452);
    EXPECT_TRUE(TServidorTCP::Pedacos(QByteArray()).isEmpty());

    TParTCP par({{TPassoPar::Responder, "0\r\n"}});
    TServidorTCPTeste s(par.Porta());
    s.AtribuirEstadoConexao(ecParado);
    QString resposta;
    ASSERT_TRUE(s.EnviarMensagem(QString::fromLatin1(mensagem), resposta));
    ASSERT_EQ(par.Pedidos().size(), 1);
    // The peer reads until its length line is satisfied, so the three pieces must arrive back to
    // back on one connection after a single "2500\r\n" count.
    EXPECT_EQ(par.Pedidos()[0], "2500\r\n" + mensagem);
}

TEST(ServidorTCP, NoPeerFailsWithState6)
{
    const TPortaRecusada recusada;  // nobody at the port
    ASSERT_NE(recusada.Porta(), 0);
    TServidorTCPTeste s(recusada.Porta());
    s.AtribuirTimeout(2);
    // Nobody is at the port, so the exchange fails within the 2 s time-out.
    EXPECT_FALSE(s.Comunicar());
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
}

// Inicializar on an active server starts the worker. Its state and reply events are expected on
// the application thread, in the order 1 to 5.
TEST(ServidorTCP, WorkerRaisesStatesAndReplyOnTheInterfaceThread)
{
    const QByteArray resposta = DECLARACAO + "<Dados/>";
    TParTCP par({{TPassoPar::Responder, Quadro(resposta)}});
    TServidorTCPTeste s(par.Porta());
    QList<int> estados;
    bool estadosNaInterface = true;
    int respostas = 0;
    s.AoTrocarEstadoConexao = [&](TServidor* quem, tEstadoConexao e) {
        EXPECT_EQ(quem, &s);
        // The result is folded into one flag instead of an EXPECT per call, so a single check
        // after the wait reports it.
        estadosNaInterface = estadosNaInterface && QThread::currentThread() == qApp->thread();
        estados.append(e);
    };
    s.AoReceberResposta = [&](TServidor* quem) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        EXPECT_EQ(quem->Resposta(), QString::fromLatin1(resposta));
        ++respostas;
    };
    s.AtribuirAtivo(true);
    EXPECT_TRUE(s.ObterAtivo());
    EXPECT_EQ(s.EstadoConexao(), ecParado);
    s.Inicializar();
    // qWaitFor runs the event loop, which is what delivers the events the worker queues for the
    // interface thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return respostas == 1 && estados.contains(ecComDados); }, 60000));
    EXPECT_TRUE(estadosNaInterface);
    EXPECT_EQ(estados, (QList<int>{1, 2, 3, 4, 5}));
    // Deactivation must leave the state ecDesativado, not the ecComDados of the last exchange.
    s.AtribuirAtivo(false);
    EXPECT_EQ(s.EstadoConexao(), ecDesativado);
}

TEST(ServidorTCP, WorkerReportsAFailedExchange)
{
    // The peer closes at once without answering, so the worker's only exchange fails.
    TParTCP par(QList<TPassoPar>{{TPassoPar::Fechar, {}}});
    TServidorTCPTeste s(par.Porta());
    int erros = 0;
    s.AoDarErroConexao = [&](TServidor*) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ++erros;
    };
    s.AtribuirTaxaAtualizacao(3000);
    s.AtribuirAtivo(true);
    s.Inicializar();
    // The script has one step, so exactly one error event is expected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return erros == 1; }, 60000));
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
}

TEST(ServidorTCP, TerminarReturnsQuicklyWhileThePeerIsSilent)
{
    TParTCP par(QList<TPassoPar>{{TPassoPar::Silencio, {}}});
    auto s = std::make_unique<TServidorTCPTeste>(par.Porta());
    s->AtribuirTimeout(100);
    s->AtribuirAtivo(true);
    s->Inicializar();
    // The peer releases this after reading the request, so the worker is now blocked waiting on a
    // peer that will stay silent for up to 30 s.
    ASSERT_TRUE(par.RecebeuPedido.tryAcquire(1, 60000));
    QElapsedTimer t;
    t.start();
    s.reset();
    // Far below the 100 s the exchange would wait for the silent peer.
    EXPECT_LT(t.elapsed(), 30000);
}

TEST(ServidorTCP, ReplyCutShortIsNotAReply)
{
    // The peer announces 100 bytes, sends 10, then keeps the connection open for up to 30 s.
    TParTCP par({{TPassoPar::ParcialEEsperar, "100\r\n0123456789"}});
    TServidorTCPTeste s(par.Porta());
    s.AtribuirTimeout(100);
    bool resultado = true;
    // Comunicar blocks, so it runs on a second thread while this one cancels it.
    std::thread outra([&] { resultado = s.Comunicar(); });
    const bool enviou = par.EnviouParcial.tryAcquire(1, 60000);
    // the exchange is waiting for the rest of the body
    QTest::qWait(200);
    s.Cancelar();
    outra.join();
    // The check comes after join. An ASSERT that returned before join would destroy a joinable
    // std::thread.
    ASSERT_TRUE(enviou);
    EXPECT_FALSE(resultado);
    // No earlier reply was set, so an empty Resposta shows that the 10 bytes were not kept as a
    // reply.
    EXPECT_EQ(s.Resposta(), QString());
}

// A peer that announces 100,000 bytes and then trickles one byte every
// 0.9 s: each byte comes well within the time-out, the whole reply never.
// Left alone the peer would trickle for 20 s and then close.
TEST(ServidorTCP, ATricklingPeerCannotOutliveTheTimeout)
{
    // A byte every 900 ms, against a 2 s time-out.
    TParTCP par({{TPassoPar::Gotejar, "100000\r\n", 900}});
    TServidorTCPTeste s(par.Porta());
    s.AtribuirTimeout(2);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(s.Comunicar());
    EXPECT_EQ(s.UltimoErro(), MSG_TIMEOUT);
    // Each byte arrives within 2 s, yet the exchange still ends after about 2 s. The deadline
    // therefore covers the whole exchange, not each read.
    EXPECT_GE(t.elapsed(), 1900);
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
}

// A client slower than its peer: it takes in the first piece of the reply
// only when the exchange's deadline has passed, while the peer streams the
// rest without a pause, so more of it is always waiting and the wait for
// data is never reached. Counts the pieces taken in after the deadline.
class TServidorTCPLento : public TServidorTCPTeste {
public:
    using TServidorTCPTeste::TServidorTCPTeste;
    // The running total reported by the last call to the hook.
    std::atomic<int64_t> Recebidos{0};
    // Calls made after the deadline. The test expects none, so the server must stop taking pieces
    // once its deadline has passed.
    std::atomic<int> PedacosAposPrazo{0};

protected:
    // A hook called with the bytes received so far and the exchange's deadline.
    void PedacoRecebido(int64_t recebidos, const QDeadlineTimer& prazo) override
    {
        if (prazo.hasExpired())
            ++PedacosAposPrazo;
        // exchange returns the previous total, so only the first call (previous total 0) stalls
        // until the deadline. The 60 s guard bounds the stall if the deadline never comes.
        if (Recebidos.exchange(recebidos) == 0) {
            QDeadlineTimer guarda(60000);
            while (!prazo.hasExpired() && !guarda.hasExpired())
                QThread::msleep(10);
        }
    }
};

TEST(ServidorTCP, APeerStreamingWithoutPausesIsCutAtTheDeadline)
{
    // 32 MiB are announced, so the body cannot complete within the 2 s deadline and only the
    // deadline can end the exchange.
    const int64_t anunciado = 32 * 1024 * 1024;
    TParTCP par({{TPassoPar::Jorrar, QByteArray::number(anunciado) + "\r\n"}});
    TServidorTCPLento s(par.Porta());
    s.AtribuirTimeout(2);
    EXPECT_FALSE(s.Comunicar());
    EXPECT_EQ(s.UltimoErro(), MSG_TIMEOUT);
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
    // Some of the body came in, but not all of it.
    EXPECT_GT(s.Recebidos.load(), 0);
    EXPECT_LT(s.Recebidos.load(), anunciado);
    EXPECT_EQ(s.PedacosAposPrazo.load(), 0);
}

// Unticking "Ativo" while the worker's exchange crawls on: the call returns
// at once, the cut exchange is neither a reply nor a failure, and the server
// answers normally when activated again.
TEST(ServidorTCP, DeactivationCancelsTheRunningExchangeAtOnce)
{
    const QByteArray resposta = DECLARACAO + "<Dados/>";
    // The first step trickles for up to 20 s. The second step serves the connection made after
    // reactivation.
    TParTCP par({{TPassoPar::Gotejar, "100000\r\n", 900}, {TPassoPar::Responder, Quadro(resposta)}});
    TServidorTCPTeste s(par.Porta());
    s.AtribuirTimeout(100);
    int respostas = 0, erros = 0;
    s.AoReceberResposta = [&](TServidor*) { ++respostas; };
    s.AoDarErroConexao = [&](TServidor*) { ++erros; };
    s.AtribuirAtivo(true);
    s.Inicializar();
    // Released once the length line has gone out, so the worker is now reading the body.
    ASSERT_TRUE(par.EnviouParcial.tryAcquire(1, 60000));
    QTest::qWait(1000);  // a byte or two of the trickle has come
    QElapsedTimer t;
    t.start();
    // Deactivating during the exchange must cut it: no reply event and no error event.
    s.AtribuirAtivo(false);
    // Far below the 19 s the trickle still has to go.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(s.ObterAtivo());
    EXPECT_EQ(s.EstadoConexao(), ecDesativado);
    QTest::qWait(300);  // events the worker queued before it stopped
    EXPECT_EQ(respostas, 0);
    EXPECT_EQ(erros, 0);

    // The peer reaches its second step only after the trickle loop sees the cut connection closed.
    s.AtribuirAtivo(true);
    s.Inicializar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return respostas == 1; }, 60000));
    EXPECT_EQ(s.Resposta(), QString::fromLatin1(resposta));
    EXPECT_EQ(erros, 0);
    s.AtribuirAtivo(false);
}

TEST(ServidorTCP, InterfaceRequestWaitsForTheWorkersExchange)
{
    TParTCP par({{TPassoPar::Responder, Quadro(DECLARACAO + "<A/>")},
                 {TPassoPar::Responder, Quadro(DECLARACAO + "<B/>")}});
    // Each step waits 500 ms before answering. This widens the window in which a second connection
    // would be seen pending.
    par.Atraso = 500;
    TServidorTCPTeste s(par.Porta());
    s.AtribuirAtivo(true);
    s.Inicializar();
    ASSERT_TRUE(par.RecebeuPedido.tryAcquire(1, 60000));  // the worker's exchange is running
    // Comunicar from this thread runs while the worker's exchange is under way.
    ASSERT_TRUE(s.Comunicar());
    // It gets <B/>, the second step's reply, so it ran after the worker's exchange and not
    // alongside it.
    EXPECT_EQ(s.Resposta(), QString::fromLatin1(DECLARACAO + "<B/>"));
    // No connection was pending while the first reply was sent, so the two exchanges never
    // overlapped.
    EXPECT_FALSE(par.Sobreposicao.load());
    s.AtribuirAtivo(false);
}

TEST(ServidorTCP, RequestFollowsTheDateFormatWhateverTheTimeSeparator)
{
    // Port 1 is never dialled. Only message building and date parsing are used.
    TServidorTCPTeste s(1);
    const QChar antes = FormatSettings().TimeSeparator;
    FormatSettings().TimeSeparator = QLatin1Char('.');
    // With no date remembered, the request has no DataInicio.
    EXPECT_EQ(s.MensagemPedido(), QString::fromLatin1(DECLARACAO + "<ObterDados/>"));
    s.AtualizarDataUltimaAtualizacao(QStringLiteral("<?xml?>\r\n<R DataHora=\"2010-12-31T23:59:58\"/>"));
    // The request still uses ":" in the time although the separator is ".", so the request format
    // does not take the locale's separator.
    EXPECT_EQ(s.MensagemPedido(),
              QString::fromLatin1(DECLARACAO + "<ObterDados DataInicio=\"2010-12-31 23:59:58\"/>"));
    // The setting is restored before the next checks. The EXPECTs above do not return early, so
    // this line is always reached.
    FormatSettings().TimeSeparator = antes;
    // a value that is no date leaves the date as it was
    s.AtualizarDataUltimaAtualizacao(QStringLiteral("<?xml?><R DataHora=\"2010-99-31T23:59:58\"/>"));
    s.AtualizarDataUltimaAtualizacao(QStringLiteral("<?xml?><R DataHora=\"x"));
    s.AtualizarDataUltimaAtualizacao(QStringLiteral("<R DataHora=\"2011-01-01T00:00:00\"/>"));
    s.AtualizarDataUltimaAtualizacao(QStringLiteral("<?xml?><R/><S DataHora=\"2011-01-01T00:00:00\"/>"));
    EXPECT_EQ(s.DataUltimaAtualizacao(), QDateTime(QDate(2010, 12, 31), QTime(23, 59, 58)));
}

TEST(ServidorTCP, IPOfALiteralAddress)
{
    TServidorTCPTeste s(1);
    // Each octet is padded to three digits.
    EXPECT_EQ(s.ObterIP(), QStringLiteral("127.000.000.001"));
    // "LocalHost" gives the loopback address despite its case, surrounding spaces are trimmed, and
    // an IPv6 literal gives an empty string.
    EXPECT_EQ(TServidorTCP::EnderecoIPv4(QStringLiteral("LocalHost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(TServidorTCP::EnderecoIPv4(QStringLiteral(" 10.0.0.7 ")), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(TServidorTCP::EnderecoIPv4(QStringLiteral("::1")), QString());
    s.AtribuirIP(QStringLiteral("0.0.0.0"));
    EXPECT_EQ(s.ObterNomeServidor(), QStringLiteral("127.0.0.1"));
}

}  // namespace
