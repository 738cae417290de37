-- kesl files in Neovim's built-in language client (Neovim 0.7 or later):
--   require('kesl_lsp').setup({ cmd = '/path/to/build/bin/kesl-lsp' })
-- or, without putting this file on 'runtimepath':
--   dofile('/path/to/editors/neovim/kesl_lsp.lua').setup({ cmd = ... })
-- Options: cmd (default 'kesl-lsp' on PATH), root_dir (default the working directory),
-- handlers (passed on to the client).
local M = {}

function M.setup(opts)
  opts = opts or {}
  vim.cmd('autocmd BufRead,BufNewFile *.kesl setfiletype kesl')
  vim.cmd('autocmd BufRead,BufNewFile *.kslproj setfiletype kslproj')
  local client_id = nil
  local function attach(args)
    if not client_id then
      client_id = vim.lsp.start_client({
        name = 'kesl-lsp',
        cmd = { opts.cmd or 'kesl-lsp' },
        root_dir = opts.root_dir or vim.fn.getcwd(),
        handlers = opts.handlers,
        flags = { debounce_text_changes = 50 },
      })
    end
    if client_id then vim.lsp.buf_attach_client(args.buf, client_id) end
  end
  vim.api.nvim_create_autocmd('FileType', { pattern = { 'kesl', 'kslproj' }, callback = attach })
  return M
end

return M
