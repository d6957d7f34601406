#include "services/database_service.h"

// Placeholder bodies: the worker and the queries follow.

struct AppDatabase::Private { QString folder; bool closed = false; };

AppDatabase::AppDatabase(QString folder, platform::KeyStore*) : d(std::make_unique<Private>()) { d->folder = std::move(folder); }
AppDatabase::~AppDatabase() = default;
QString AppDatabase::folder() const { return d->folder; }
QString AppDatabase::filePath() const { return d->folder + QStringLiteral("/db.sqlite"); }
const CategorysTable& AppDatabase::categorys() const { return tables::categorys(); }
const AudiosTable& AppDatabase::audios() const { return tables::audios(); }
const SearchHistorysTable& AppDatabase::searchHistorys() const { return tables::searchHistorys(); }
const UsersTable& AppDatabase::users() const { return tables::users(); }
const NeteAlbumsTable& AppDatabase::neteAlbums() const { return tables::neteAlbums(); }
QList<const TableInfo*> AppDatabase::allSchemaEntities() const { return tables::allSchemaEntities(); }
bool AppDatabase::isClosed() const { return d->closed; }
AudiosCompanion AppDatabase::toAudiosCompanion(int, const Audio&) const { return {}; }
QCoro::Task<> AppDatabase::insertItem(int category, Audio audio) { co_return; }
QCoro::Task<> AppDatabase::insertItems(int category, QList<Audio> audios) { co_return; }
QCoro::Task<> AppDatabase::updateItem(Audio audio) { co_return; }
QCoro::Task<> AppDatabase::updateFavoriteItem(Audio audio) { co_return; }
QCoro::Task<> AppDatabase::deleteItems(QList<Audio> audios) { co_return; }
QCoro::Task<> AppDatabase::deleteByPath(QString path) { co_return; }
QCoro::Task<> AppDatabase::updateRecentItem(Audio audio) { co_return; }
QCoro::Task<> AppDatabase::updatePlayListItems(QList<Audio> audios) { co_return; }
lumo::Stream<QList<Audio>> AppDatabase::watchAudios(MusicType type, WatchAudiosArgs args) { return {}; }
QCoro::Task<QList<Audio>> AppDatabase::getAudios(MusicType type, GetAudiosArgs args) { throw DatabaseError(QStringLiteral("not ready")); co_return {}; }
lumo::Stream<QList<Audio>> AppDatabase::watchFavoriteItems() { return {}; }
QCoro::Task<QList<Audio>> AppDatabase::getNeteAudios(std::optional<qint64> id, std::optional<QString> name) { throw DatabaseError(QStringLiteral("not ready")); co_return {}; }
QCoro::Task<QList<Category>> AppDatabase::getCategorys() { throw DatabaseError(QStringLiteral("not ready")); co_return {}; }
QCoro::Task<> AppDatabase::insertCategory(QString name, QList<Audio> audios) { co_return; }
QCoro::Task<> AppDatabase::deleteCategory(qint64 id) { co_return; }
QCoro::Task<> AppDatabase::deleteCategoryByName(QString name) { co_return; }
QCoro::Task<> AppDatabase::updateCategoryName(QString name, QString newName) { co_return; }
QCoro::Task<> AppDatabase::insertUser(User user) { co_return; }
QCoro::Task<std::optional<User>> AppDatabase::getUser(PluginType type, QString username) { throw DatabaseError(QStringLiteral("not ready")); co_return {}; }
QCoro::Task<> AppDatabase::updateUser(User user) { co_return; }
QCoro::Task<User> AppDatabase::updateToken(User account, QString accessToken, std::optional<QString> refreshToken, std::optional<qint64> expiresInSeconds) { throw DatabaseError(QStringLiteral("not ready")); co_return {}; }
QCoro::Task<> AppDatabase::insertSearchHistoryItem(QString keyword) { co_return; }
lumo::Stream<QList<SearchHistory>> AppDatabase::watchSearchHistoryItems() { return {}; }
QCoro::Task<> AppDatabase::cleanSearchHistory() { co_return; }
QCoro::Task<> AppDatabase::insertNeteAlbums(QList<NeteAlbum> albums) { co_return; }
QCoro::Task<QList<NeteAlbum>> AppDatabase::getNeteAlbums(int type) { throw DatabaseError(QStringLiteral("not ready")); co_return {}; }
QCoro::Task<QList<SqlRow>> AppDatabase::customSelect(QString sql, QVariantList args) { throw DatabaseError(QStringLiteral("not ready")); co_return {}; }
lumo::Stream<QList<SqlRow>> AppDatabase::watchCustomSelect(QString sql, QVariantList args, QStringList readsTables) { return {}; }
QCoro::Task<QList<Audio>> AppDatabase::selectAudios(QString whereSql, QVariantList args) { throw DatabaseError(QStringLiteral("not ready")); co_return {}; }
lumo::Stream<QList<Audio>> AppDatabase::watchAudiosWhere(QString whereSql, QVariantList args) { return {}; }
QCoro::Task<qint64> AppDatabase::customStatement(QString sql, QVariantList args, QStringList writesTables) { throw DatabaseError(QStringLiteral("not ready")); co_return {}; }
QCoro::Task<> AppDatabase::close() { co_return; }

AppDatabase& Database::instance() { static AppDatabase db(QString{}); return db; }
QCoro::Task<> closeAndCleanDatabase() { co_return; }
Audio toAudio(const Audio& audio, const AudioChanges&) { return audio; }
