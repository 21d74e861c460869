-- The run ledger (optional): one row per run of account_order_mysql and account_order_ck, in the
-- database of Mysql.Dbname. Made by the operator; without it the runs log one line saying the
-- ledger is off. A run writes its row when it starts ("running") and again when it ends
-- ("succeeded", "failed" or "interrupted"). A row still "running" whose lock is free
-- (IS_USED_LOCK(lock_name) IS NULL) belongs to a run that was killed.
CREATE TABLE IF NOT EXISTS `account_order_runs` (
  `run_id` VARCHAR(100) NOT NULL COMMENT 'host, process id and start time of the run',
  `program` VARCHAR(32) NOT NULL COMMENT 'account_order_mysql or account_order_ck',
  `target` VARCHAR(512) NOT NULL COMMENT 'the target as its server identifies itself',
  `lock_name` VARCHAR(64) NOT NULL COMMENT 'the named lock the run holds on this server',
  `tables` VARCHAR(512) NOT NULL COMMENT 'the four tables the run rebuilds',
  `all_or_nothing` TINYINT NOT NULL COMMENT '1: the tables change only if the run succeeds',
  `started_at` DATETIME(3) NOT NULL,
  `ended_at` DATETIME(3) NULL,
  `status` VARCHAR(16) NOT NULL COMMENT 'running, succeeded, failed or interrupted',
  `written` BIGINT NULL COMMENT 'rows stored, the four tables together',
  `refused` BIGINT NULL,
  `unknown` BIGINT NULL COMMENT 'rows whose insert got no answer and whose fate is unknown',
  `nulled` BIGINT NULL,
  `failed_scans` BIGINT NULL,
  `failed_truncations` BIGINT NULL,
  `failed_lookups` BIGINT NULL,
  `unread_rows` BIGINT NULL,
  `host` VARCHAR(255) NOT NULL,
  `pid` BIGINT NOT NULL,
  `version` VARCHAR(64) NOT NULL,
  PRIMARY KEY (`run_id`),
  KEY `target_started` (`target`(191), `started_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='account_order run ledger';
