#pragma once

// A TCP relay between the program and the Firebird server on 127.0.0.1, for faults of
// the network that the tests cannot make on the machine's own: the program connects
// to "127.0.0.1/PORT:path" and the relay passes the bytes both ways. Frozen, it stops
// passing them on the connections it holds, and keeps them open, as a network that
// drops a connection without closing it; with everything frozen, new connections are
// taken and frozen too, as a server that no longer answers. Thawed, it passes what
// waited.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class RetransmissorTcp
{
public:
    explicit RetransmissorTcp(unsigned short destino = 3050) : m_destino(destino)
    {
        m_escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        endereco.sin_port = 0;
        socklen_t tamanho = sizeof endereco;
        if (m_escuta < 0 || ::bind(m_escuta, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) != 0
            || ::listen(m_escuta, 16) != 0
            || ::getsockname(m_escuta, reinterpret_cast<sockaddr *>(&endereco), &tamanho) != 0
            || ::pipe2(m_acorda, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_porta = ntohs(endereco.sin_port);
        m_thread = std::thread([this] { passa(); });
    }

    ~RetransmissorTcp()
    {
        m_fim = true;
        acorda();
        if (m_thread.joinable())
            m_thread.join();
        for (const Par &par : m_pares) {
            ::close(par.cliente);
            ::close(par.servidor);
        }
        for (int fd : {m_escuta, m_acorda[0], m_acorda[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    RetransmissorTcp(const RetransmissorTcp &) = delete;
    RetransmissorTcp &operator=(const RetransmissorTcp &) = delete;

    // 0 when the relay could not listen.
    unsigned short porta() const { return m_porta; }

    // Stops passing bytes on the connections held now.
    void congelaAtuais()
    {
        {
            std::lock_guard trava(m_mutex);
            for (Par &par : m_pares)
                par.congelado = true;
        }
        acorda();
    }
    // And on every connection taken from now on.
    void congelaTudo()
    {
        m_tudoCongelado = true;
        congelaAtuais();
    }
    void descongela()
    {
        m_tudoCongelado = false;
        {
            std::lock_guard trava(m_mutex);
            for (Par &par : m_pares)
                par.congelado = false;
        }
        acorda();
    }

    int conexoesTomadas() const { return m_tomadas.load(); }

private:
    struct Par
    {
        int cliente = -1;
        int servidor = -1;
        bool congelado = false;
    };

    void acorda()
    {
        const char byte = 0;
        if (m_acorda[1] >= 0)
            (void)::write(m_acorda[1], &byte, 1);
    }

    int conectaAoServidor() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        endereco.sin_port = htons(m_destino);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) != 0) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        const int sim = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
        return fd;
    }

    // Copies what de has to para; false when de closed or failed.
    static bool copia(int de, int para)
    {
        char bytes[65536];
        const ssize_t lidos = ::read(de, bytes, sizeof bytes);
        if (lidos <= 0)
            return false;
        for (ssize_t escritos = 0; escritos < lidos;) {
            const ssize_t n = ::write(para, bytes + escritos, size_t(lidos - escritos));
            if (n <= 0)
                return false;
            escritos += n;
        }
        return true;
    }

    void passa()
    {
        while (!m_fim) {
            std::vector<pollfd> olhados{{m_escuta, POLLIN, 0}, {m_acorda[0], POLLIN, 0}};
            std::vector<std::pair<size_t, bool>> deQuem;  // pair, whether from the client
            {
                std::lock_guard trava(m_mutex);
                for (size_t i = 0; i < m_pares.size(); ++i) {
                    if (m_pares[i].congelado)
                        continue;
                    olhados.push_back({m_pares[i].cliente, POLLIN, 0});
                    deQuem.push_back({i, true});
                    olhados.push_back({m_pares[i].servidor, POLLIN, 0});
                    deQuem.push_back({i, false});
                }
            }
            if (::poll(olhados.data(), nfds_t(olhados.size()), 1000) <= 0)
                continue;
            if (olhados[1].revents) {
                char lixo[64];
                while (::read(m_acorda[0], lixo, sizeof lixo) > 0) {
                }
            }
            std::lock_guard trava(m_mutex);
            std::vector<size_t> fechados;
            for (size_t k = 2; k < olhados.size(); ++k) {
                if (!olhados[k].revents)
                    continue;
                const auto [i, doCliente] = deQuem[k - 2];
                Par &par = m_pares[i];
                if (par.congelado || std::find(fechados.begin(), fechados.end(), i) != fechados.end())
                    continue;
                if (!(doCliente ? copia(par.cliente, par.servidor) : copia(par.servidor, par.cliente)))
                    fechados.push_back(i);
            }
            std::sort(fechados.rbegin(), fechados.rend());
            for (size_t i : fechados) {
                ::close(m_pares[i].cliente);
                ::close(m_pares[i].servidor);
                m_pares.erase(m_pares.begin() + std::ptrdiff_t(i));
            }
            if (olhados[0].revents) {
                const int cliente = ::accept4(m_escuta, nullptr, nullptr, SOCK_CLOEXEC);
                if (cliente < 0)
                    continue;
                const int servidor = conectaAoServidor();
                if (servidor < 0) {
                    ::close(cliente);
                    continue;
                }
                const int sim = 1;
                ::setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
                m_pares.push_back({cliente, servidor, m_tudoCongelado.load()});
                ++m_tomadas;
            }
        }
    }

    unsigned short m_destino;
    unsigned short m_porta = 0;
    int m_escuta = -1;
    int m_acorda[2] = {-1, -1};
    std::atomic<bool> m_fim{false};
    std::atomic<bool> m_tudoCongelado{false};
    std::atomic<int> m_tomadas{0};
    std::mutex m_mutex;
    std::vector<Par> m_pares;
    std::thread m_thread;
};
