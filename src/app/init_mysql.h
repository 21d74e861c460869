#pragma once
// The three MySQL handles of the job, opened once at start-up and never closed.

#include "db/mysql/mysql_db.h"

namespace ao {

extern MysqlDB AnalysisDB;       // Mysql.Dbname
extern MysqlDB VelmorDB;         // Mysql.Dbname2
extern MysqlDB VelmorSubjectDB;  // Mysql.Dbname3

// Opens AnalysisDB, VelmorDB and VelmorSubjectDB from GF.Mysql, in that order, each only
// when the one before it opened, logging each outcome; a handle left unopened answers
// every statement with an error. Start-up goes on either way.
void InitMysql();

}  // namespace ao
