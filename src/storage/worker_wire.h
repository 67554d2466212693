// The wire format of a worker's jobs and answers: each a QDataStream of a versioned record,
// framed by a 32-bit length. What the game and its worker processes say to each other.
#pragma once

#include "storage/folder_job.h"

#include <QByteArray>
#include <optional>

namespace tik {

// No job or answer comes near this; a longer frame is a broken pipe.
inline constexpr quint32 kMaxFrame = 1u << 31;

// `payload` behind its length.
QByteArray framed(const QByteArray& payload);

QByteArray encodeJob(const FolderJob& job);
std::optional<FolderJob> decodeJob(const QByteArray& bytes);
QByteArray encodeAnswer(const FolderAnswer& answer);
std::optional<FolderAnswer> decodeAnswer(const QByteArray& bytes);

} // namespace tik
