// Readers and writers of the account, console, storage and statistics answer records.
#include "network/model/account_entities.h"

#include <QJsonDocument>

// Each line defines fromJson and toJson of one record through readRecord and writeRecord, which
// walk the fields with the record's visit.
KESTU_JSON_RECORD_IMPL(LoginResultEntity)
KESTU_JSON_RECORD_IMPL(RefreshStateEntity)
KESTU_JSON_RECORD_IMPL(TempTokenEntity)
KESTU_JSON_RECORD_IMPL(ScanStateEntity)
KESTU_JSON_RECORD_IMPL(TempTokenStateEntity)
KESTU_JSON_RECORD_IMPL(UserInfoEntity)
KESTU_JSON_RECORD_IMPL(TempCosCredentials)
KESTU_JSON_RECORD_IMPL(TempCosEntity)
KESTU_JSON_RECORD_IMPL(AppUpdateEntity)
KESTU_JSON_RECORD_IMPL(LaunchDialogEntity)
KESTU_JSON_RECORD_IMPL(GetBindCodeEntity)
KESTU_JSON_RECORD_IMPL(StatisticsDataTotalFocusDict)
KESTU_JSON_RECORD_IMPL(StatisticsDataDayFocusDict)
KESTU_JSON_RECORD_IMPL(StatisticsDataTimeLengthDistributeList)
KESTU_JSON_RECORD_IMPL(StatisticsDataEntity)

QString TempTokenStateEntity::toString() const
{
    // Compact JSON of toJson, so fields left unset are missing from the text.
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

QString LaunchDialogEntity::toString() const
{
    // Unset fields print as null, QString fields as they are, and other types through
    // QString::number; if constexpr picks the branch per field type, so every branch returns
    // QString.
    auto text = [](const auto &field) {
        if (!field.isSet())
            return QStringLiteral("null");
        if constexpr (std::is_same_v<std::decay_t<decltype(field())>, QString>)
            return field();
        else
            return QString::number(field());
    };
    // The eight texts fill %1 to %8 in order.
    return QStringLiteral("LaunchDialogEntity{id: %1, type: %2, title: %3, image: %4, param1: %5, param2: %6, "
                          "param3: %7, param4: %8}")
        .arg(text(id), text(type), text(title), text(image), text(param1), text(param2), text(param3),
             text(param4));
}
