-- Source tables of the user subject database, as the job reads them. The enterprise
-- registration-time query names them as Velmor_subjectdb.<table>, so load this file into a
-- database of that name: mariadb Velmor_subjectdb < subject_sources.sql
-- The job never creates or writes these tables.
--
-- Columns are nullable: the job reads NULL as the zero value. Times are DATETIME and may hold
-- zero dates. Several rows may share a userid or a position_id, so their indexes are plain.
-- Layout: one column per line, keys after the columns (the records test reads this file).

CREATE TABLE IF NOT EXISTS `dwd_f_userbase_baseinfo` (
  `id` BIGINT NOT NULL AUTO_INCREMENT,
  `uid` VARCHAR(100),
  `userid` VARCHAR(100),
  `base_user_id` BIGINT,
  `name` VARCHAR(255),
  `nickname` VARCHAR(255),
  `province` VARCHAR(100),
  `city` VARCHAR(100),
  `company_name` VARCHAR(255),
  `phone` VARCHAR(50),
  `i_ispush` BIGINT,
  `l_registedate` DATETIME,
  `i_appid` BIGINT,
  `rsource` VARCHAR(100),
  `s_appponetype` VARCHAR(100),
  `i_sex` BIGINT,
  `email` VARCHAR(255),
  `s_m_openid` VARCHAR(100),
  `a_m_openid` VARCHAR(100),
  `unionid` VARCHAR(100),
  `status` BIGINT,
  `log_off_cause` VARCHAR(500),
  `log_off_time` DATETIME,
  `updatetime` DATETIME,
  `source` VARCHAR(100),
  `createtime` DATETIME,
  `s_regsource` VARCHAR(100),
  `s_sourceid` VARCHAR(100),
  `belong_to` VARCHAR(100),
  `remark` TEXT,
  `shuoming` TEXT,
  `s_platform` VARCHAR(100),
  `login_positionid` BIGINT,
  `clue_operate_status` BIGINT,
  PRIMARY KEY (`id`),
  KEY `idx_userid` (`userid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Maps the position id that an enterprise user's orders carry to the user's userid.
CREATE TABLE IF NOT EXISTS `dwd_f_userbase_id_mapping` (
  `id` BIGINT NOT NULL AUTO_INCREMENT,
  `userid` VARCHAR(100),
  `position_id` BIGINT,
  PRIMARY KEY (`id`),
  KEY `idx_position_id` (`position_id`),
  KEY `idx_userid` (`userid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
