#include "TarnwickApp/Dashboard/PageLocaleScript.h"

namespace tarnwick {

QString pageLocaleScript(bool russian, int seed) {
    return QStringLiteral("(function(){try{\n"
                          "  var k=\"tarnwick.locale\", want=\"%1\", seed=\"%2\";\n"
                          "  if (sessionStorage.getItem(\"tarnwick.app.seed\") !== seed) {\n"
                          "    localStorage.setItem(k, want); "
                          "sessionStorage.setItem(\"tarnwick.app.seed\", seed);\n"
                          "  }\n"
                          "}catch(e){}})();")
        .arg(russian ? QStringLiteral("ru") : QStringLiteral("en"), QString::number(seed));
}

} // namespace tarnwick
