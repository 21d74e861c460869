#pragma once
// The three MySQL handles of the job, opened at start-up and, when they are not open, again at
// the start of each run; never closed.

#include "db/mysql/mysql_db.h"

namespace ao {

extern MysqlDB AnalysisDB;       // Mysql.Dbname
extern MysqlDB VelmorDB;         // Mysql.Dbname2
extern MysqlDB VelmorSubjectDB;  // Mysql.Dbname3

// Opens AnalysisDB, VelmorDB and VelmorSubjectDB from GF.Mysql, in that order, each only
// when the one before it opened, logging each outcome; a handle left unopened answers
// every statement with an error. Start-up goes on either way.
void InitMysql();

// At the start of a run: opens again, with InitMysql's lines, the handles that are not open (a
// database down at start-up is used as soon as it is back), in the same order and on the same
// terms. A handle that is open stays as it is. Only between runs: no task may use the handles.
void reopenMysqlHandles();

}  // namespace ao
