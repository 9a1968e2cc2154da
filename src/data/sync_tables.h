/*
 * Three column lists, each handed to QW_DECLARE_TABLE, declare the tables that SyncDao reads and
 * writes. A row of a list gives the C++ member, the SQL column name, its type, whether it may be
 * null, its default and any extra SQL constraint. Queued changes and uploads carry their own retry
 * count, which starts at 0 and is compared with SyncDao::kDeadLetterRetries, while a watermark is
 * one timestamp text per table and user.
 */
#pragma once
// Local bookkeeping of cloud sync: the change queue, the pull watermarks and the
// attachments waiting for upload. Never sent to the backend.
#include "data/schema.h"

// Inserts may omit the columns with a default, but table_name, record_id, operation and created_at
// are NOT NULL without one and must be given. AUTOINCREMENT keeps SQLite from handing out the id
// of a deleted row again, so an id remembered in the in-flight set cannot come to mean a newer
// change. The default priority must stay equal to SyncDao::kDefaultPriority. Since the batch order
// is priority, then id, two changes at priority 5 with ids 41 and 42 go out in that order. Each
// line but the last needs its backslash, and a // comment inside the list would swallow the rows
// after it.
#define QW_SYNC_QUEUE_COLUMNS(X)                                                                                       \
    X(id, "id", Integer, NotNull, QW_NONE, "PRIMARY KEY AUTOINCREMENT")                                                \
    X(userId, "user_id", Text, NotNull, "''", QW_NONE)                                                                 \
    X(tableName_, "table_name", Text, NotNull, QW_NONE, QW_NONE)                                                       \
    X(recordId, "record_id", Text, NotNull, QW_NONE, QW_NONE)                                                          \
    X(operation, "operation", Text, NotNull, QW_NONE, QW_NONE)                                                         \
    X(payload, "payload", Text, NotNull, "'{}'", QW_NONE)                                                              \
    X(operationCustomType, "custom_type", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(opId, "op_id", Text, Nullable, QW_NONE, QW_NONE)                                                                 \
    X(priority, "priority", Integer, NotNull, "5", QW_NONE)                                                            \
    X(retryCount, "retry_count", Integer, NotNull, "0", QW_NONE)                                                       \
    X(errorMessage, "error_message", Text, Nullable, QW_NONE, QW_NONE)                                                 \
    X(createdAt, "created_at", Text, NotNull, QW_NONE, QW_NONE)                                                        \
    X(lastAttemptedAt, "last_attempted_at", Text, Nullable, QW_NONE, QW_NONE)
// The last arguments name the columns that identify a row: the id here, but table_name together
// with user_id for sync_meta, so two accounts on one device keep separate watermarks for the same
// table.
QW_DECLARE_TABLE(SyncQueue, "sync_queue", QW_SYNC_QUEUE_COLUMNS, NoRowid, "id")

#define QW_SYNC_META_COLUMNS(X)                                                                                        \
    X(tableName_, "table_name", Text, NotNull, QW_NONE, QW_NONE)                                                       \
    X(lastSyncAt, "last_sync_at", Text, NotNull, QW_NONE, QW_NONE)                                                     \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(SyncMeta, "sync_meta", QW_SYNC_META_COLUMNS, WithRowid, "table_name", "user_id")

#define QW_FILE_UPLOAD_QUEUE_COLUMNS(X)                                                                                \
    X(id, "id", Integer, NotNull, QW_NONE, "PRIMARY KEY AUTOINCREMENT")                                                \
    X(userId, "user_id", Text, NotNull, "''", QW_NONE)                                                                 \
    X(bucketName, "bucket_name", Text, NotNull, QW_NONE, QW_NONE)                                                      \
    X(filePathLocal, "file_path_local", Text, NotNull, QW_NONE, QW_NONE)                                               \
    X(filePathRemote, "file_path_remote", Text, NotNull, QW_NONE, QW_NONE)                                             \
    X(contentType, "content_type", Text, NotNull, QW_NONE, QW_NONE)                                                    \
    X(parentTable, "parent_table", Text, NotNull, QW_NONE, QW_NONE)                                                    \
    X(parentId, "parent_id", Text, NotNull, QW_NONE, QW_NONE)                                                          \
    X(parentColumn, "parent_column", Text, NotNull, QW_NONE, QW_NONE)                                                  \
    X(status, "status", Text, NotNull, "'pending'", QW_NONE)                                                           \
    X(retryCount, "retry_count", Integer, NotNull, "0", QW_NONE)                                                       \
    X(createdAt, "created_at", Text, NotNull, QW_NONE, QW_NONE)
QW_DECLARE_TABLE(FileUploadQueue, "file_upload_queue", QW_FILE_UPLOAD_QUEUE_COLUMNS, NoRowid, "id")
