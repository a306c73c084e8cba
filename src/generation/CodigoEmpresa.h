#pragma once

#include <QString>

#include <optional>

// The entity box as an entity code: nullopt when it holds only blanks (all
// entities). Anything but a whole number throws SiopeError with a message for the user.
std::optional<qint64> codigoEmpresa(const QString &texto);
