/*
 * Declares the records that these answers are read into: one struct per answer, plus the records
 * nested inside some of them. Each record lists its members once, in a static visit template that
 * hands every JSON key and its member to a visitor v. Nested records (the credentials inside
 * TempCosEntity, and the three statistics records) have a visit of their own, and the outer record
 * passes its Field of them to v like any other member. Members declared as Field<T> may be left
 * unset by an answer. Plain members, as in UserInfoEntity, AppUpdateEntity and GetBindCodeEntity,
 * start from their initializers.
 */
#pragma once
// The answers of the account, console, storage and statistics calls.

#include "config/my_config.h"
#include "generated/json/json_convert.h"

// "/account/verifyCode", "/account/socialAccountLogin", "/account/tempTokenLogin".
struct LoginResultEntity {
    KESTU_JSON_RECORD(LoginResultEntity)
    Field<qint64> type; // 0 signed in to an existing account, 1 registered
    Field<qint64> userId;
    Field<QString> token;
    Field<QString> username;
    Field<QString> avatar;
    Field<bool> isSeedUser;
    // S is a template parameter, so the same list serves a const record being written out and a
    // mutable one being filled. Each string is the key its member is paired with: renaming the
    // member alone keeps the key, while changing the string changes what is read and written.
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("type", s.type);
        v("userId", s.userId);
        v("token", s.token);
        v("username", s.username);
        v("avatar", s.avatar);
        v("isSeedUser", s.isSeedUser);
    }
};

// "/account/refreshState".
struct RefreshStateEntity {
    KESTU_JSON_RECORD(RefreshStateEntity)
    Field<qint64> userId;
    Field<QString> username;
    Field<QString> avatar;
    Field<bool> isSeedUser;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("userId", s.userId);
        v("username", s.username);
        v("avatar", s.avatar);
        v("isSeedUser", s.isSeedUser);
    }
};

// "/account/pcGetTempToken".
struct TempTokenEntity {
    KESTU_JSON_RECORD(TempTokenEntity)
    Field<QString> tempToken;
    template <class S, class V> static void visit(S &s, V &&v) { v("tempToken", s.tempToken); }
};

// "/account/getScanState": 0 not scanned, 1 scanned, 2 confirmed, 3 expired.
struct ScanStateEntity {
    KESTU_JSON_RECORD(ScanStateEntity)
    Field<qint64> resultTempTokenState;
    Field<QString> resultAvatar;
    Field<qint64> resultUserId;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("resultTempTokenState", s.resultTempTokenState);
        v("resultAvatar", s.resultAvatar);
        v("resultUserId", s.resultUserId);
    }
};

// "/account/queryTempToken": 0 free, 1 scanned by another device, 3 expired.
struct TempTokenStateEntity {
    KESTU_JSON_RECORD(TempTokenStateEntity)
    Field<qint64> resultTempTokenState;
    template <class S, class V> static void visit(S &s, V &&v) { v("resultTempTokenState", s.resultTempTokenState); }
    // The JSON text of the writer.
    QString toString() const;
};

// "/account/queryUserInfo/v1". Every field has a default, so a fresh record is the
// placeholder that the account page shows before the answer arrives.
struct UserInfoEntity {
    KESTU_JSON_RECORD(UserInfoEntity)
    QString avatar = MyConfig::instance().defaultAvatar;
    // The placeholder name shown while the answer is pending; gender starts at 0 and the four
    // account flags below start false in the same placeholder.
    QString username = QStringLiteral("加载中...");
    qint64 gender = 0;
    QString mobileNumber;
    // These four are booleans kept apart from mobileNumber, which is a string; a fresh record
    // holds an empty mobileNumber and every flag false.
    bool mobile = false;
    bool qq = false;
    bool wx = false;
    bool apple = false;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("avatar", s.avatar);
        v("username", s.username);
        v("gender", s.gender);
        v("mobileNumber", s.mobileNumber);
        v("mobile", s.mobile);
        v("qq", s.qq);
        v("wx", s.wx);
        v("apple", s.apple);
    }
};

// The three values nested under the credentials key of TempCosEntity; it has no call of its own in
// this header and is reached through that record's visit.
struct TempCosCredentials {
    KESTU_JSON_RECORD(TempCosCredentials)
    Field<QString> sessionToken;
    Field<QString> tmpSecretId;
    Field<QString> tmpSecretKey;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("sessionToken", s.sessionToken);
        v("tmpSecretId", s.tmpSecretId);
        v("tmpSecretKey", s.tmpSecretKey);
    }
};

// "/other/getCosInfo/v1" and "/other/getCosInfoSubImage/v1".
struct TempCosEntity {
    KESTU_JSON_RECORD(TempCosEntity)
    Field<qint64> expiredTime;
    Field<QString> expiration;
    Field<TempCosCredentials> credentials;
    Field<QString> requestId;
    Field<qint64> startTime;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("expiredTime", s.expiredTime);
        v("expiration", s.expiration);
        v("credentials", s.credentials);
        v("requestId", s.requestId);
        v("startTime", s.startTime);
    }
};

// "/console/appUpdate/v1".
struct AppUpdateEntity {
    // Plain members with initializers rather than Field<T>, so a fresh record reads as version
    // code 0 with an empty name and URL and every flag false.
    KESTU_JSON_RECORD(AppUpdateEntity)
    QString lastestVersionName;
    qint64 lastestVersionCode = 0;
    QString updateContent;
    QString downloadUrl;
    bool huaweiValid = false;
    bool miuiValid = false;
    bool oppoValid = false;
    bool vivoValid = false;
    bool meizuValid = false;
    bool isForce = false;
    bool isBeta = false;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("lastestVersionName", s.lastestVersionName);
        v("lastestVersionCode", s.lastestVersionCode);
        v("updateContent", s.updateContent);
        v("downloadUrl", s.downloadUrl);
        v("huaweiValid", s.huaweiValid);
        v("miuiValid", s.miuiValid);
        v("oppoValid", s.oppoValid);
        v("vivoValid", s.vivoValid);
        v("meizuValid", s.meizuValid);
        v("isForce", s.isForce);
        v("isBeta", s.isBeta);
    }
};

// "/console/launchDialog".
struct LaunchDialogEntity {
    KESTU_JSON_RECORD(LaunchDialogEntity)
    Field<qint64> id;
    Field<qint64> type;
    Field<QString> title;
    Field<QString> image;
    Field<QString> param1;
    Field<QString> param2;
    Field<QString> param3;
    Field<QString> param4;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("id", s.id);
        v("type", s.type);
        v("title", s.title);
        v("image", s.image);
        v("param1", s.param1);
        v("param2", s.param2);
        v("param3", s.param3);
        v("param4", s.param4);
    }
    // Lists the fields by name.
    QString toString() const;
};

// "/console/getBindCode".
struct GetBindCodeEntity {
    // A plain QString, so a fresh record holds an empty userBindId rather than an unset field.
    KESTU_JSON_RECORD(GetBindCodeEntity)
    QString userBindId;
    template <class S, class V> static void visit(S &s, V &&v) { v("userBindId", s.userBindId); }
};

// The record under the totalFocusDict key of StatisticsDataEntity: three counts, each a number.
struct StatisticsDataTotalFocusDict {
    KESTU_JSON_RECORD(StatisticsDataTotalFocusDict)
    Field<qint64> totalFocusTimes;
    Field<qint64> totalFocusLength;
    Field<qint64> totalFinishThings;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("totalFocusTimes", s.totalFocusTimes);
        v("totalFocusLength", s.totalFocusLength);
        v("totalFinishThings", s.totalFinishThings);
    }
};

// Each of the three day figures appears three ways: as a number, as text under the str prefix, and
// as an Icon number. The record converts none of these into another, so a reader picks the form it
// shows.
struct StatisticsDataDayFocusDict {
    KESTU_JSON_RECORD(StatisticsDataDayFocusDict)
    Field<qint64> dayFocusTimes;
    Field<qint64> dayFocusLength;
    Field<qint64> dayFinishThings;
    Field<QString> strDayFocusTimes;
    Field<QString> strDayFocusLength;
    Field<QString> strDayFinishThings;
    Field<qint64> dayFocusTimesIcon;
    Field<qint64> dayFocusLengthIcon;
    Field<qint64> dayFinishThingsIcon;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("dayFocusTimes", s.dayFocusTimes);
        v("dayFocusLength", s.dayFocusLength);
        v("dayFinishThings", s.dayFinishThings);
        v("strDayFocusTimes", s.strDayFocusTimes);
        v("strDayFocusLength", s.strDayFocusLength);
        v("strDayFinishThings", s.strDayFinishThings);
        v("dayFocusTimesIcon", s.dayFocusTimesIcon);
        v("dayFocusLengthIcon", s.dayFocusLengthIcon);
        v("dayFinishThingsIcon", s.dayFinishThingsIcon);
    }
};

// One element of timeLengthDistributeList: a title with its focus length.
struct StatisticsDataTimeLengthDistributeList {
    KESTU_JSON_RECORD(StatisticsDataTimeLengthDistributeList)
    Field<QString> title;
    Field<qint64> focusLength;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("title", s.title);
        v("focusLength", s.focusLength);
    }
};

// "/statistics/getStatisticsData/v1".
struct StatisticsDataEntity {
    KESTU_JSON_RECORD(StatisticsDataEntity)
    Field<StatisticsDataTotalFocusDict> totalFocusDict;
    Field<StatisticsDataDayFocusDict> dayFocusDict;
    // A list of nested records, and the three lists of plain numbers below it, go through the same
    // v call as a single member; the element record's own visit names its keys.
    Field<QList<StatisticsDataTimeLengthDistributeList>> timeLengthDistributeList;
    Field<QList<qint64>> focusAverageList;
    Field<QList<qint64>> monthLengthList;
    Field<QList<qint64>> yearLengthList;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("totalFocusDict", s.totalFocusDict);
        v("dayFocusDict", s.dayFocusDict);
        v("timeLengthDistributeList", s.timeLengthDistributeList);
        v("focusAverageList", s.focusAverageList);
        v("monthLengthList", s.monthLengthList);
        v("yearLengthList", s.yearLengthList);
    }
};
