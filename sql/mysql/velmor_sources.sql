-- Source table of the Velmor database (VelmorDB), as the job reads it. The job never creates or
-- writes it: this definition serves operators, tests and the demo.
-- Load with: mariadb <Velmor database> < velmor_sources.sql
--
-- The job's record declares ordercode unique, but that declaration is descriptive only: an order
-- has one sale record per change of its sales credit, and the lookups pick the earliest or the
-- latest of them. So ordercode gets a plain index here.
-- Layout: one column per line, keys after the columns (the records test reads this file).

CREATE TABLE IF NOT EXISTS `order_sale_record` (
  `id` BIGINT NOT NULL AUTO_INCREMENT,
  `ordercode` VARCHAR(100) COMMENT '订单编号',
  `state` BIGINT COMMENT '1 生效业绩，2:待生效业绩 -2:作废业绩 -1:历史业绩变更',
  `saler_Id` BIGINT COMMENT '销售人员在Velmor后台的用户 id',
  `saler_name` VARCHAR(100) COMMENT '销售人员名字',
  `saler_dept` VARCHAR(255) COMMENT '销售部门',
  `saler_dept_id` BIGINT COMMENT '销售部门 id',
  `money` BIGINT COMMENT '销售业绩，单位分',
  `change_value` BIGINT COMMENT '变更值',
  `group_uuid` VARCHAR(100) COMMENT '业绩组 id',
  `last_group_uuid` VARCHAR(100) COMMENT '上次业绩组 id',
  `change_reason` VARCHAR(500) COMMENT '变更原因',
  `operator` VARCHAR(100) COMMENT '操作人',
  `statistics_time` DATETIME COMMENT '业绩统计时间',
  `create_time` DATETIME COMMENT '创建时间',
  `autoUpdate` DATETIME COMMENT '自动更新时间',
  PRIMARY KEY (`id`),
  KEY `idx_ordercode` (`ordercode`),
  KEY `idx_autoUpdate` (`autoUpdate`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
