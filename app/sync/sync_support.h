#pragma once
// Helpers shared by the sync modules: the facade they write through, the one POST helper,
// console lines and the refusal toast.
#include "network/api/dio_manager.h"
#include "provider/database_provider.h"
#include "sync/task_queue_utils.h"

#include <QCoroTask>
#include <optional>

namespace sync_support {

inline DatabaseProvider &provider()
{
    return DatabaseProvider::current();
}

// POST through the shared client, without callbacks; none when no envelope came back.
template <class T> QCoro::Task<std::optional<BaseEntity<T>>> post(const QString &path, OrderedMap data)
{
    typename DioManager::Options<T> options;
    options.data = std::move(data);
    co_return co_await DioManager::instance().request<T>(ApiMethod::POST, path, std::move(options));
}

// How long after an add went unanswered past the time-out the server may still store it:
// ten time-outs. A pull sent later that doesn't find the key shows that it never will.
qint64 heldAddWindowMs();

// A missing envelope ends the running task with this error.
class NoAnswerError : public std::runtime_error {
public:
    explicit NoAnswerError(const QString &path) : std::runtime_error(("no answer from " + path).toStdString()) {}
};

// Why a pulled record's bookkeeping can't mean anything in the protocol, or "" when it
// can: syncTime, version and uuid are non-negative exact JSON integers (at most 2^53 - 1)
// and a sync time lies before 2100-01-01. Unset fields are left to the merge.
QString protocolFault(const Field<qint64> &syncTime, const Field<qint64> &version, const Field<qint64> &uuid);

// The server's refusal as an error toast ("null" when it has no message).
void showRefusal(const QString &message);

// The server's code for a change or deletion of a record that it does not hold, or holds as
// deleted ("数据不存在或已删除"): such a record holds nothing there, a tag's title included.
inline constexpr int kCodeRecordGone = 20202;

// A plain console line: the text followed by the current local date and time.
void consoleLine(const QString &text);

// Whether the stored user may upload a record whose index id is `indexId`: index ids
// begin with the id of the user who made them ("<userId>_...").
bool belongsToSignedInUser(const QString &indexId);

} // namespace sync_support
