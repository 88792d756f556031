/*
 * Holds the text parsers behind JsonConvert's forgiving field conversions and the fixed registry
 * of answer-record readers. A value not already of the wanted JSON type is turned into text by
 * textForm and then read by parseInteger, parseReal, parseDateTime or parseBool; the first three
 * answer none when the text does not fit. registry builds a reader and a list reader per record
 * type through entry<R>. It and the shared converter are function-local statics built on first
 * use.
 */
#include "generated/json/json_convert.h"

#include "network/model/account_entities.h"
#include "network/model/sync_entities.h"
#include "utils/my_time_util.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace json_detail {

QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        // A number read as an integer prints in full digits, e.g. 12345678901234567, instead of
        // the shortest real form, which 'g' could put in exponent notation.
        if (v.typeId() == QMetaType::LongLong)
            return QString::number(v.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

// Tried in order: decimal, hexadecimal, then real. So " 0x1F " gives 31, "-0x10" gives -16,
// "3.9e2" gives 390 and "-2.7" gives -2.
std::optional<qint64> parseInteger(const QString &text)
{
    const QString t = text.trimmed();
    // An optional sign, then decimal digits or hexadecimal digits after 0x.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    bool ok = false;
    if (decimal.match(t).hasMatch()) {
        const qint64 v = t.toLongLong(&ok);
        // A decimal that overflows qint64 gives none here and is not retried as a real.
        if (ok)
            return v;
        return std::nullopt;
    }
    if (const auto m = hex.match(t); m.hasMatch()) {
        const qint64 v = m.captured(2).toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        return m.captured(1) == QLatin1String("-") ? -v : v;
    }
    // Else as a real number, cut toward zero.
    const auto real = parseReal(t);
    if (!real || !std::isfinite(*real))
        return std::nullopt;
    const double cut = std::trunc(*real);
    // The bounds are -2^63 and 2^63: the upper one is excluded because 2^63 does not fit in
    // qint64, while -2^63 does.
    if (cut < -9.2233720368547758e18 || cut >= 9.2233720368547758e18)
        return std::nullopt;
    return qint64(cut);
}

std::optional<double> parseReal(const QString &text)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("NaN"))
        return std::nan("");
    if (t == QLatin1String("Infinity") || t == QLatin1String("+Infinity"))
        return HUGE_VAL;
    if (t == QLatin1String("-Infinity"))
        return -HUGE_VAL;
    static const QRegularExpression real(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!real.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A failed conversion that yielded an infinity is kept; any other failure gives none.
    if (!ok && !std::isinf(v))
        return std::nullopt;
    return v;
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    // "2022-03-03 00:00:00": the separator may be a space.
    QString t = text.trimmed();
    // Index 10 follows the ten characters of yyyy-MM-dd, so only that space becomes T.
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid() && dt.timeSpec() == Qt::LocalTime) {
        // A local time (no zone) that the clocks repeat: its first pass.
        dt = MyTimeUtil::wallTime(dt.date(), dt.time());
    } else if (!dt.isValid() && t.size() > 11 && t.at(10) == QLatin1Char('T')) {
        // A local time that the clocks skip: the first moment after the skip.
        const QDate date = QDate::fromString(t.left(10), Qt::ISODate);
        const QTime time = QTime::fromString(t.mid(11), Qt::ISODateWithMs);
        if (date.isValid() && time.isValid())
            dt = MyTimeUtil::wallTime(date, time);
    }
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

// Never none: "1" and "0" map directly, exactly "true" is true, and anything else, "True" or "yes"
// included, is false.
std::optional<bool> parseBool(const QString &text)
{
    if (text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("0"))
        return false;
    return text == QLatin1String("true");
}

} // namespace json_detail

namespace {

// The reader's std::any holds exactly R and the list reader's exactly QList<R>, the types that
// fromJsonSingle and getListChildType cast back with any_cast.
template <class R> JsonConvert::Entry entry()
{
    return JsonConvert::Entry{
        R::kName,
        [](const QJsonObject &object) { return std::any(R::fromJson(object)); },
        [](const QList<QJsonObject> &objects) {
            QList<R> list;
            list.reserve(objects.size());
            for (const QJsonObject &object : objects)
                list.append(R::fromJson(object));
            return std::any(std::move(list));
        },
    };
}

} // namespace

const QList<JsonConvert::Entry> &JsonConvert::registry()
{
    // Lookups scan this list for the first matching name, so names must be unique. The first entry
    // is also the one used to read a list asked for as Dynamic, so moving it changes what such
    // lists hold.
    static const QList<Entry> entries = {
        entry<AddCategoryEntity>(),
        entry<AddVelkEntity>(),
        entry<AddTagEntity>(),
        entry<AddTodoEntity>(),
        entry<AddTodoTagsEntity>(),
        entry<AppUpdateEntity>(),
        entry<GetBindCodeEntity>(),
        entry<LaunchDialogEntity>(),
        entry<LoginResultEntity>(),
        entry<PullCategoryEntity>(),
        entry<PullVelkEntity>(),
        entry<PullTagEntity>(),
        entry<PullTodoEntity>(),
        entry<PullTodoTagsEntity>(),
        entry<RefreshStateEntity>(),
        entry<ScanStateEntity>(),
        entry<StatisticsDataEntity>(),
        entry<StatisticsDataTotalFocusDict>(),
        entry<StatisticsDataDayFocusDict>(),
        entry<StatisticsDataTimeLengthDistributeList>(),
        entry<TempCosEntity>(),
        entry<TempCosCredentials>(),
        entry<TempTokenEntity>(),
        entry<TempTokenStateEntity>(),
        entry<UpdateCategoryEntity>(),
        entry<UpdateVelkEntity>(),
        entry<UpdateTagEntity>(),
        entry<UpdateTodoEntity>(),
        entry<UpdateTodoTagsEntity>(),
        entry<UserInfoEntity>(),
    };
    return entries;
}

const JsonConvert &jsonConvert()
{
    // Built on first call; every Reader converts through this one instance.
    static const JsonConvert converter;
    return converter;
}
