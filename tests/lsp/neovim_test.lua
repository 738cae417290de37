-- A real editor as the client: headless Neovim runs kesl-lsp through the snippet the README
-- shows, on the two-module test project. An error typed into one module is published, an
-- edit that fixes it clears it, go to definition lands on the declaring line in the other
-- module, and hover shows the declaration's descriptor text.
-- Environment: KESL_LSP (the server), KESL_SOURCE_DIR (the tree).
local server = os.getenv('KESL_LSP')
local tree = os.getenv('KESL_SOURCE_DIR')
local project = tree .. '/tests/lsp/project'
local play = project .. '/src/play.kesl'

local function fail(message)
  io.stderr:write('neovim_test: ' .. message .. '\n')
  vim.cmd('cquit 1')
end

-- Never outlive the test: a stuck server or a missing reply ends Neovim with a failure.
vim.defer_fn(function() fail('timed out') end, 40000)

local published = {}
local handlers = {
  ['textDocument/publishDiagnostics'] = function(_, result)
    published[vim.uri_to_fname(result.uri)] = result.diagnostics
  end,
}
-- The README's Vim syntax set-up, then its Neovim client snippet.
vim.opt.runtimepath:append(tree .. '/editors/vim')
vim.cmd('filetype on')
vim.cmd('syntax on')
dofile(tree .. '/editors/neovim/kesl_lsp.lua').setup({ cmd = server, root_dir = project, handlers = handlers })

vim.cmd('edit ' .. play)
local buffer = vim.api.nvim_get_current_buf()
if not vim.wait(10000, function() return published[play] ~= nil end, 20) then
  fail('no diagnostics after opening')
end
if #published[play] ~= 0 then fail('the project should check clean at first') end
-- Line 1 is "int main(string[] args) {": the syntax file highlights the type and the brackets not.
local function syntax_at(line, column) return vim.fn.synIDattr(vim.fn.synID(line, column, 1), 'name') end
if vim.bo.filetype ~= 'kesl' or syntax_at(1, 1) ~= 'keslType' or syntax_at(1, 10) ~= 'keslType'
   or syntax_at(1, 5) ~= '' then
  fail('highlighting: filetype ' .. vim.bo.filetype .. ', ' .. syntax_at(1, 1) .. ', ' .. syntax_at(1, 5))
end

-- Line 4 (index 3): "  int total = p.add(twice(3), said);"
local original = vim.api.nvim_buf_get_lines(buffer, 3, 4, true)[1]
published[play] = nil
vim.api.nvim_buf_set_lines(buffer, 3, 4, true, { (original:gsub('twice%(3%)', 'twice("x")')) })
if not vim.wait(10000, function() return published[play] and #published[play] > 0 end, 20) then
  fail('the error was not published')
end
local first = published[play][1]
if first.message ~= "'void twice(string)': function not found" or first.range.start.line ~= 3 then
  fail('unexpected diagnostic: ' .. vim.inspect(first))
end

vim.api.nvim_buf_set_lines(buffer, 3, 4, true, { original })
if not vim.wait(10000, function() return published[play] and #published[play] == 0 end, 20) then
  fail('the fixed error was not cleared: ' .. vim.inspect(published[play]))
end

local function ask(method, line, character)
  local params = { textDocument = { uri = vim.uri_from_bufnr(buffer) },
                   position = { line = line, character = character } }
  local replies = vim.lsp.buf_request_sync(buffer, method, params, 10000)
  for _, reply in pairs(replies or {}) do
    if reply.result then return reply.result end
  end
  fail(method .. ' gave no result')
end

-- "twice" in twice(3): declared on line 27 (index 26) of player.kesl.
local target = ask('textDocument/definition', 3, 21)
if target[1] then target = target[1] end
if vim.uri_to_fname(target.uri) ~= project .. '/src/player.kesl' or target.range.start.line ~= 26 then
  fail('definition went to ' .. vim.inspect(target))
end

local hover = ask('textDocument/hover', 3, 17)
if hover.contents.value ~= 'int Player.add(int,out string)' then
  fail('hover showed ' .. vim.inspect(hover.contents))
end

io.stderr:write('neovim_test: passed\n')
vim.cmd('qa!')
