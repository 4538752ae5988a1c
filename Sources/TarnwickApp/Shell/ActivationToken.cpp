#include "TarnwickApp/Shell/ActivationToken.h"

#include <QGuiApplication>
#include <QScopeGuard>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tarnwick {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// The startup notification's "remove" message: a launcher stops its feedback for the launch
// with this identifier. It is broadcast on the root window in pieces of 20 bytes.
void endStartupFeedback(xcb_connection_t* connection, const QByteArray& id) {
    const QByteArray message = QByteArrayLiteral("remove: ID=") + id;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = root;
    event.type = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    const qsizetype length = message.size() + 1; // with the closing NUL
    for (qsizetype sent = 0; sent < length; sent += 20) {
        std::memset(event.data.data8, 0, sizeof event.data.data8);
        std::memcpy(event.data.data8, message.constData() + sent,
                    size_t(std::min<qsizetype>(20, length - sent)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
        event.type = more;
    }
    xcb_flush(connection);
}

} // namespace

QByteArray launchToken() {
    const QByteArray activation = qgetenv("XDG_ACTIVATION_TOKEN");
    return activation.isEmpty() ? qgetenv("DESKTOP_STARTUP_ID") : activation;
}

QByteArray takeLaunchToken() {
    const QByteArray token = launchToken();
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
    return token;
}

void activateWithToken(const QByteArray& token, const std::function<void()>& activate) {
    const QString platform = QGuiApplication::platformName();
    if (!token.isEmpty() && platform == QStringLiteral("wayland")) {
        qputenv("XDG_ACTIVATION_TOKEN", token);
        const auto spent = qScopeGuard([] { qunsetenv("XDG_ACTIVATION_TOKEN"); });
        activate();
        return;
    }
    if (!token.isEmpty() && platform == QStringLiteral("xcb")) {
        if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            endStartupFeedback(x11->connection(), token);
    }
    activate();
}

} // namespace tarnwick
