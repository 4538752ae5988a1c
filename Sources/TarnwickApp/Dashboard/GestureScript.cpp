#include "TarnwickApp/Dashboard/GestureScript.h"

namespace tarnwick {

const QString gestureHandled = QStringLiteral("tarnwick:gesture-handled");

QWebEngineScript gestureScript() {
    QWebEngineScript script;
    script.setName(QStringLiteral("tarnwick-gesture"));
    // Listening at the window before anything else, the page can neither stop nor fake it.
    script.setSourceCode(
        QStringLiteral("(function () {\n"
                       "  const handled = () => setTimeout(() => console.debug(\"%1\"), 0);\n"
                       "  for (const type of [\"mouseup\", \"keyup\"])\n"
                       "    addEventListener(type, (e) => { if (e.isTrusted) handled(); }, true);\n"
                       "})();")
            .arg(gestureHandled));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    return script;
}

} // namespace tarnwick
