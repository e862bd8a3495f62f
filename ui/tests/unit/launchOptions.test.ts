// The launch-options parser against the table the back end's own parser is tested with.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { expect, test } from 'vitest';
import { launchOptionValue, parseLaunchOptions } from '../../src/settings/launchOptions';

interface Case {
  name: string;
  text: string;
  values: Record<string, string>;
  wrong: string[];
}

const CASES: Case[] = JSON.parse(
  readFileSync(resolve(__dirname, '../../../tests/settings/launch_options_cases.json'), 'utf8'));

test.each(CASES.map((c) => [c.name, c] as const))('%s', (_name, c) => {
  const parsed = parseLaunchOptions(c.text);
  expect(Object.fromEntries(parsed.values)).toEqual(c.values);
  expect(parsed.wrong).toEqual(c.wrong);
});

test('a repeated name keeps the place of its first part', () => {
  expect([...parseLaunchOptions('TAVERIN_A=1;TAVERIN_B=2;TAVERIN_A=3').values]).toEqual([['TAVERIN_A', '3'], ['TAVERIN_B', '2']]);
});

test('an option value is read without its blanks, and only under its exact name', () => {
  expect(launchOptionValue("TAVERIN_RT_GI_ULTRA=' 1 '", 'TAVERIN_RT_GI_ULTRA')).toBe('1');
  expect(launchOptionValue('taverin_rt_gi_ultra=1', 'TAVERIN_RT_GI_ULTRA')).toBe('');
});
